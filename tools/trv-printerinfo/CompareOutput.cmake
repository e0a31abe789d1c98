# Runs TOOL FOLDER MODEL and compares its standard output with GOLDEN.
execute_process(COMMAND ${TOOL} ${FOLDER} ${MODEL} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "trv-printerinfo ended with ${status}; output in ${OUTPUT}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${GOLDEN} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${OUTPUT} differs from ${GOLDEN}")
endif()
