# Runs trv-pdl over every key a job of the shipped model sends (begin-job
# groups, page commands, band commands, the end of the job), at a fixed time
# in UTC, for jobs that take every paper size, media type, quality and
# colour mode, and compares the output with GOLDEN.
set(keys
  # begin-job initial-reset, pjl-job-header, common-header, pcl-job-header
  pdl-language-version pdl-pjl-born-on-date pdl-dask-configuration-command2
  pdl-reset pdl-born-on-date-mobile pdl-flip-vertical
  pdl-media-source pdl-media-size pdl-media-type pdl-print-quality pdl-color-mode pdl-resolution
  pdl-raster-data-format-krgb
  # begin-page, a band (before it the device-information request), end-page
  pdl-raster-cmd-start pdl-dynamic-device-info-request pdl-raster-plane-size-begin pdl-raster-plane-size-end
  pdl-raster-cmd-transfer-row pdl-raster-cmd-skip-last pdl-raster-cmd-end pdl-form-feed
  # end of the job
  pdl-form-feed-banner pdl-end-job)
# Each paper size, media type, quality and colour mode at least once, each
# media type with each of its qualities.
set(jobs
  "cd-dvd-120 disc-matte normal tintevar"
  "cd-dvd-80 disc-matte normal grayscale"
  "cd-dvd-80 disc-matte best grayscale"
  "cd-dvd-120 disc-glossy best grayscale"
  "cd-dvd-80 disc-water-resistant normal tintevar"
  "cd-dvd-120 disc-water-resistant best tintevar")
file(WRITE ${OUTPUT} "")
foreach(job ${jobs})
  separate_arguments(job)
  list(GET job 0 size)
  list(GET job 1 media)
  list(GET job 2 quality)
  list(GET job 3 colour)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
            ${TOOL} --bundle ${BUNDLE} --time 1000000000 --set QVPaperInfo=${size} --set QVPaperType=${media}
            --set QVPrintQuality=${quality} --set TRVColorMode=${colour} ${keys}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "trv-pdl ended with ${status} for ${size} ${media} ${quality} ${colour}: ${err}")
  endif()
  file(APPEND ${OUTPUT} "# ${size} ${media} ${quality} ${colour}\n${out}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${GOLDEN} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${OUTPUT} differs from ${GOLDEN}")
endif()
