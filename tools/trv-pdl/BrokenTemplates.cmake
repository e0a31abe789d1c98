# On a copy of the bundle whose model has a template with "$%3%$" where two
# parameters are given, one with "$%0%$" and one removed, trv-pdl prints each
# key with its exact error and ends with 1; a sound key still prints.
file(REMOVE_RECURSE ${WORK})
file(COPY ${BUNDLE} DESTINATION ${WORK})
get_filename_component(name ${BUNDLE} NAME)
set(copy ${WORK}/${name})
set(model ${copy}/Contents/Resources/XMLData/Printers/Varnholt_Quenby.xml)
file(READ ${model} text)
set(open "<template Type=\"DATA\">")
string(REGEX REPLACE "(<pdl-media-size Type=\"PICK\">)[^\n]*(</pdl-media-size>)"
       "\\1${open}$%3%$</template>\\2" text "${text}")
string(REGEX REPLACE "(<pdl-media-type Type=\"PICK\">)[^\n]*(</pdl-media-type>)"
       "\\1${open}$%0%$</template>\\2" text "${text}")
string(REGEX REPLACE "[\t]*<pdl-reset Type=\"PICK\">[^\n]*</pdl-reset>\n" "" text "${text}")
file(WRITE ${model} "${text}")

set(cases
  "pdl-media-size|Not enough parameters provided in APrinter::GetPCLString"
  "pdl-media-type|Bad parameter number (0) in the XML file in APrinter::GetPCLString"
  "pdl-reset|Path \"tamsel printers Varnholt_Quenby pdl pdl-reset\" (following links).")
foreach(case ${cases})
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} key)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${case}" ${from} -1 expected)
  execute_process(COMMAND ${TOOL} --bundle ${copy} pdl-form-feed ${key}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${key}: exit ${status}, expected 1")
  endif()
  if(NOT out STREQUAL "pdl-form-feed: \\x0C\n")
    message(FATAL_ERROR "${key}: output \"${out}\"")
  endif()
  string(FIND "${err}" "trv-pdl: ${key}: ${expected} (code " at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${key}: error \"${err}\", expected \"${expected}\"")
  endif()
endforeach()
