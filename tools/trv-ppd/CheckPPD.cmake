# The disc printer's PPD as trv-ppd prints it, against the golden file; with
# the environment variable TRV_REGENERATE_GOLDEN set the golden file is
# rewritten instead (run: TRV_REGENERATE_GOLDEN=1 ctest -R trv_ppd_golden).
# Then the PPD is checked by cupstestppd against STAGE, a staging root that
# holds the installed driver bundle (cmake --install, component
# platterline-driver, DESTDIR=STAGE).
#   -DTOOL=trv-ppd -DBUNDLE=<bundle> -DMODEL=<model> -DVENDOR=<vendor folder>
#   -DGOLDEN=<file> -DOUTPUT=<file> -DBUILD=<build tree> -DSTAGE=<folder>
#   -DINSTALLED=<installed bundle path>
set(ENV{SOFTWARE} "CUPS/2.4.2")
set(ENV{TRV_VENDOR_NAME} "${VENDOR}")
unset(ENV{TRV_MANUFACTURER_NAME})
execute_process(COMMAND ${TOOL} ${BUNDLE} ${MODEL} OUTPUT_FILE ${OUTPUT} ERROR_VARIABLE said
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "trv-ppd ended with ${status}: ${said}")
endif()
if(DEFINED ENV{TRV_REGENERATE_GOLDEN})
  file(COPY_FILE ${OUTPUT} ${GOLDEN})
  message(STATUS "golden file rewritten: ${GOLDEN}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${GOLDEN} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${OUTPUT} differs from ${GOLDEN} (TRV_REGENERATE_GOLDEN=1 rewrites it)")
endif()

if(NOT CUPSTESTPPD)
  return()
endif()
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
                        ${CMAKE_COMMAND} --install ${BUILD} --component platterline-driver
                OUTPUT_QUIET ERROR_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "staging the driver bundle failed: ${said}")
endif()
# cupstestppd refuses profile and filter files that are not root's or that
# others may write. The install gives no group or world write permission; a
# root run owns what it installs. Unprivileged, cupstestppd runs in a user
# namespace that maps the user to root (or under fakeroot), so that the
# user's own files count as root's.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_root)
if(NOT uid STREQUAL "0")
  execute_process(COMMAND unshare -r true RESULT_VARIABLE no_namespace OUTPUT_QUIET ERROR_QUIET)
  find_program(FAKEROOT fakeroot)
  if(no_namespace EQUAL 0)
    set(as_root unshare -r)
  elseif(FAKEROOT)
    set(as_root ${FAKEROOT})
  else()
    message(FATAL_ERROR "cupstestppd needs root's files: run as root, or allow user namespaces (unshare -r), "
                        "or install fakeroot")
  endif()
endif()
set(filters)
if(NOT EXISTS ${STAGE}${INSTALLED}/Contents/MacOS/Platterline)
  # The bundle holds no driver executable yet: the cupsFilter program is
  # not there to check.
  set(filters -I filters)
endif()
execute_process(COMMAND ${as_root} ${CUPSTESTPPD} -R ${STAGE} ${filters} ${OUTPUT}
                OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cupstestppd refuses the PPD:\n${report}")
endif()
