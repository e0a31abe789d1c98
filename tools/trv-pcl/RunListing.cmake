# Runs trv-pcl over a job stream made of the shipped model's templates (the
# flow file, the job header, a page with a skip and a band of two rows, the
# end of the job), compares the listing with GOLDEN, and draws the page.
execute_process(COMMAND ${TOOL} --png ${WORK}/job ${STREAM}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "trv-pcl ended with ${status}: ${err}")
endif()
file(WRITE ${WORK}/job.listing "${out}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/job.listing ${GOLDEN} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${WORK}/job.listing differs from ${GOLDEN}")
endif()
foreach(picture job-page1-plane0.png job-page1-plane1.png)
  if(NOT EXISTS ${WORK}/${picture})
    message(FATAL_ERROR "trv-pcl wrote no ${picture}")
  endif()
endforeach()
