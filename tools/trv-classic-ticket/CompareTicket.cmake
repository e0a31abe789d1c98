# Runs the tool on OPTIONS and compares its output with GOLDEN.
execute_process(COMMAND ${TOOL} ${OPTIONS} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "trv-classic-ticket exited with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${GOLDEN} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${OUTPUT} differs from ${GOLDEN}")
endif()
