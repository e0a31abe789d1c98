# The shapes of targets that many folders declare alike.

# trv_add_library(NAME [STATIC|SHARED|OBJECT|MODULE] [HIDDEN]
#                 [SOURCES file...] [INCLUDE dir] [SOURCE_DIR dir]
#                 [PUBLIC lib...] [PRIVATE lib...] [OPTIONS option...])
# A library of the folder: its sources (default: every src/*.cpp), its
# public headers under include/ and its private ones in src/ (other
# folders with INCLUDE and SOURCE_DIR, relative to the folder), the
# project's warnings (and OPTIONS), and the libraries it builds on. STATIC
# by default; HIDDEN keeps every symbol not marked for export inside a
# shared library.
function(trv_add_library name)
  cmake_parse_arguments(L "STATIC;SHARED;OBJECT;MODULE;HIDDEN" "INCLUDE;SOURCE_DIR"
                        "SOURCES;PUBLIC;PRIVATE;OPTIONS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "trv_add_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  set(kind STATIC)
  foreach(k SHARED OBJECT MODULE)
    if(L_${k})
      set(kind ${k})
    endif()
  endforeach()
  if(NOT L_INCLUDE)
    set(L_INCLUDE include)
  endif()
  if(NOT L_SOURCE_DIR)
    set(L_SOURCE_DIR src)
  endif()
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${L_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} ${kind} ${L_SOURCES})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${L_INCLUDE})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${L_INCLUDE})
  endif()
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${L_SOURCE_DIR})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${L_SOURCE_DIR})
  endif()
  target_compile_options(${name} PRIVATE ${TRV_WARNINGS} ${L_OPTIONS})
  if(L_HIDDEN)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  if(L_PUBLIC)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC})
  endif()
  if(L_PRIVATE)
    target_link_libraries(${name} PRIVATE ${L_PRIVATE})
  endif()
endfunction()

# The loopback port of each test that runs beside a private scheduler
# (testsupport/cupsd/private-cupsd.sh): one table, so that no two tests of
# any build share a port.
set(TRV_CUPSD_TEST_PORTS
    driver_frontend_scheduler 8631
    driver_io_scheduler 8632
    driver_printerstatus_scheduler 8637
    platterline_scheduler 8640
    driver_defaults_scheduler 8641
    driver_rasterjob_print_runs 8645
    platterline_print_label 8655
    platterline_scheduler_autosetup 8660
    driver_rasterjob_prefilter_runs 8661
    platterline_real_device_print 8663
    platterline_real_device_cancel 8664
    platterline_real_device_dies 8665
    platterline_print_matrix 8667
    platterline_printer_state 8668
    platterline_hostile_bytes 8676
    platterline_bad_documents 8691
    testsupport_job_helpers 8692
    platterline_job_maps 8693
    hostile_files_cancel 8700
    platterline_options_sizes 8680
    platterline_options_copies 8681
    platterline_options_diameters 8682
    platterline_options_profiles 8683
    platterline_routes_sizes 8750
    platterline_routes_queue 8751
    platterline_routes_cancel 8752
    legacydriver_ticket_scheduler 8715
    legacydriver_classic_print 8720
    legacydriver_getppd_scheduler 8716
    commandfilter_command_job 8730
    apps_supplies_tool_scheduler 8735
    legacydriver_status_scheduler 8723)

# The files the scheduler tests of several folders share: the test queue's
# PPD and the ipptool requests for a job's and a printer's state (the front
# end's scheduler test owns them), the shipped model's PPD (trv-ppd's golden
# file) and the sample label.
set(TRV_SCHEDULER_TEST_PPD ${PROJECT_SOURCE_DIR}/driver/frontend/tests/scheduler/trv-test.ppd)
set(TRV_SCHEDULER_JOB_STATE_TEST ${PROJECT_SOURCE_DIR}/driver/frontend/tests/scheduler/job-state.test)
set(TRV_SCHEDULER_PRINTER_STATE_TEST ${PROJECT_SOURCE_DIR}/driver/frontend/tests/scheduler/printer-state.test)
set(TRV_SHIPPED_MODEL_PPD ${PROJECT_SOURCE_DIR}/tools/trv-ppd/varnholt-quenby.ppd)
set(TRV_SAMPLE_LABEL_PDF ${PROJECT_SOURCE_DIR}/data/samples/disc-label.pdf)

# A scheduler test's time limit is what it needs on an idle machine of
# several cores; on a small or busy one (CI on 2 cores runs two such tests
# beside the builds' other tests) it is multiplied by this factor.
set(TRV_SCHEDULER_TEST_TIMEOUT_FACTOR 1 CACHE STRING "Multiplier of the scheduler tests' time limits")

# trv_add_cupsd_test(NAME FILTERS program... PPD file [QUEUE name] [ENV NAME=VALUE...]
#                    [MOUNT_NAMESPACE] [LABELS label...] [LOCKS lock...] [TIMEOUT seconds]
#                    COMMAND command arg...)
# A test that runs COMMAND beside a private scheduler on the test's port of
# the table above, serving one queue with the PPD whose filters are
# FILTERS. Each scheduler has a port, a ServerRoot, spool, log and filter
# folder of its own (a new temporary folder), so such tests run beside each
# other; LOCKS names what a few of them must not share (the label prints take
# turns: several pages at once each). With MOUNT_NAMESPACE it runs in a mount
# namespace of its own (the installed driver is mounted over /opt there).
# TIMEOUT: 120 s by default, times TRV_SCHEDULER_TEST_TIMEOUT_FACTOR (which
# the test's own waits read from its environment).
function(trv_add_cupsd_test name)
  if(NOT TRV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(C "MOUNT_NAMESPACE" "PPD;QUEUE;TIMEOUT" "FILTERS;ENV;LABELS;LOCKS;COMMAND" ${ARGN})
  if(C_UNPARSED_ARGUMENTS OR NOT C_FILTERS OR NOT C_PPD OR NOT C_COMMAND)
    message(FATAL_ERROR "trv_add_cupsd_test(${name}): FILTERS, PPD and COMMAND are required "
                        "(unknown: ${C_UNPARSED_ARGUMENTS})")
  endif()
  list(FIND TRV_CUPSD_TEST_PORTS ${name} at)
  if(at EQUAL -1)
    message(FATAL_ERROR "trv_add_cupsd_test(${name}): no port in TRV_CUPSD_TEST_PORTS (cmake/TRVTargets.cmake)")
  endif()
  math(EXPR at "${at} + 1")
  list(GET TRV_CUPSD_TEST_PORTS ${at} port)
  set(command ${PROJECT_SOURCE_DIR}/testsupport/cupsd/private-cupsd.sh --port ${port})
  if(C_MOUNT_NAMESPACE)
    list(PREPEND command unshare -m --propagation private)
  endif()
  foreach(variable ${C_ENV})
    list(APPEND command --env ${variable})
  endforeach()
  foreach(filter ${C_FILTERS})
    list(APPEND command --filter ${filter})
  endforeach()
  if(C_QUEUE)
    list(APPEND command --queue ${C_QUEUE})
  endif()
  list(APPEND command --ppd ${C_PPD} -- ${C_COMMAND})
  add_test(NAME ${name} COMMAND ${command})
  if(NOT C_TIMEOUT)
    set(C_TIMEOUT 120)
  endif()
  math(EXPR C_TIMEOUT "${C_TIMEOUT} * ${TRV_SCHEDULER_TEST_TIMEOUT_FACTOR}")
  # The factor reaches the test's own waits too (testsupport/cupsd/job-helpers.sh).
  set_tests_properties(${name} PROPERTIES TIMEOUT ${C_TIMEOUT}
                       ENVIRONMENT TRV_SCHEDULER_TEST_TIMEOUT_FACTOR=${TRV_SCHEDULER_TEST_TIMEOUT_FACTOR})
  if(C_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${C_LOCKS}")
  endif()
  if(C_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${C_LABELS}")
  endif()
endfunction()
