# Makes raster of the sample label with pdftoraster through the raster tests'
# PPD and reads it with trv-raster: the page, the ring and its source, the
# runs and the picture; then a cut copy and a file that is no raster, each
# refused with a message and exit code 1, also when rendering into a stream.
# Arguments: TOOL, PDFTORASTER, PPD, PDF, WORK.
file(MAKE_DIRECTORY ${WORK})
set(ENV{PPD} ${PPD})
execute_process(COMMAND ${PDFTORASTER} 1 tester label 1 "Resolution=600dpi" ${PDF}
                OUTPUT_FILE ${WORK}/label.ras ERROR_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pdftoraster failed: ${rc}")
endif()

function(expect_output)
  cmake_parse_arguments(E "" "CODE" "ARGS;TEXTS" ${ARGN})
  execute_process(COMMAND ${TOOL} ${E_ARGS} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL E_CODE)
    message(FATAL_ERROR "trv-raster ${E_ARGS}: exit ${rc}, not ${E_CODE}\n${out}${err}")
  endif()
  foreach(text IN LISTS E_TEXTS)
    string(FIND "${out}${err}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "trv-raster ${E_ARGS}: no \"${text}\" in\n${out}${err}")
    endif()
  endforeach()
endfunction()

file(REMOVE ${WORK}/label.png)
expect_output(CODE 0 ARGS --png ${WORK}/label.png ${WORK}/label.ras
              TEXTS "page 1\n"
                    "header: cupsWidth 2835 cupsHeight 2835 cupsBitsPerColor 8 cupsBitsPerPixel 24"
                    "cupsInteger[1] 1180 cupsInteger[2] 240 cupsString[3] \"\""
                    "layout: 0x8\n"
                    "clip: top 1 left 1 bottom 2834 right 2834"
                    "padding: top 0 left 0 bottom 0 right 0"
                    "ring: outer diameter 118.0 mm, inner 24.0 mm, from the page header; radii 1393.7x1393.7 and 283.5x283.5 pixels\n"
                    "run 1: 22 rows blank," "progress 100.0\n")
file(READ ${WORK}/label.png signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "no PNG picture written: ${signature}")
endif()
expect_output(CODE 0 ARGS -o TRVClippingDiameters=custom ${WORK}/label.ras
              TEXTS "from the model's defaults")

execute_process(COMMAND head -c 200000 ${WORK}/label.ras OUTPUT_FILE ${WORK}/cut.ras)
expect_output(CODE 1 ARGS ${WORK}/cut.ras TEXTS "cupsHeight")
file(WRITE ${WORK}/junk.ras "not raster at all\n")
expect_output(CODE 1 ARGS ${WORK}/junk.ras TEXTS "not a CUPS raster stream")
expect_output(CODE 2 ARGS -o nothing ${WORK}/label.ras TEXTS "usage:")

# --render: a stream that cannot be written, raster that is cut or no
# raster, and a subtype the printers do not have.
expect_output(CODE 1 ARGS --render ${WORK}/no-folder/label.prn ${WORK}/label.ras TEXTS "label.prn: cannot write")
expect_output(CODE 1 ARGS --render ${WORK}/cut.prn ${WORK}/cut.ras TEXTS "cupsHeight")
expect_output(CODE 1 ARGS --render ${WORK}/junk.prn ${WORK}/junk.ras TEXTS "not a CUPS raster stream")
expect_output(CODE 2 ARGS --render ${WORK}/label.prn --subtype 3 ${WORK}/label.ras TEXTS "--subtype is 1 or 2")
expect_output(CODE 2 ARGS --subtype 1 ${WORK}/label.ras TEXTS "--subtype needs --render")
