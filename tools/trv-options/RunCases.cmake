# Runs trv-options on each case and compares everything it printed (standard
# output and standard error of every case, in order) with the golden file.
set(cases
  "Pens..a.2..n.=7"
  "A..x.B=v A..n=v Media..d.Size..s.=A4 Media..d.Type..s.=Plain Scale..n.=0.5 Duplex..b.=true Copies=2"
  "--text|document-name='My \"Doc\" it\\'s' copies=2 noColor"
  "--text|"
)
set(all "")
foreach(case IN LISTS cases)
  if(case MATCHES "^--text\\|(.*)$")
    execute_process(COMMAND ${TOOL} --text "${CMAKE_MATCH_1}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  else()
    execute_process(COMMAND ${TOOL} "${case}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  endif()
  string(APPEND all "== ${case} (exit ${rc})\n${out}${err}")
endforeach()
file(READ ${GOLDEN} expected)
if(NOT all STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/trv-options-cases.out "${all}")
  message(FATAL_ERROR "trv-options output differs from ${GOLDEN}; got:\n${all}")
endif()
