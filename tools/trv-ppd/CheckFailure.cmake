# trv-ppd refuses what it cannot print: exit 1, nothing on standard output,
# one line on standard error.   -DTOOL=trv-ppd -DBUNDLE=<bundle>
foreach(arguments "${BUNDLE};No_Such_Model" "${BUNDLE};Varnholt Quenby" "/nonexistent/X.bundle;Varnholt_Quenby")
  execute_process(COMMAND ${TOOL} ${arguments} OUTPUT_VARIABLE out ERROR_VARIABLE said RESULT_VARIABLE status)
  string(REGEX MATCHALL "\n" lines "${said}")
  list(LENGTH lines count)
  if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR NOT count EQUAL 1)
    message(FATAL_ERROR "trv-ppd ${arguments}: status ${status}, output \"${out}\", error \"${said}\"")
  endif()
endforeach()
