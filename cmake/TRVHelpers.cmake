# Shared build settings and helper functions for every subsystem.

if(TRV_SANITIZE AND TRV_TSAN)
  message(FATAL_ERROR "TRV_SANITIZE and TRV_TSAN cannot be combined")
endif()

# Every target declared in `folder` and the folders below it (what the
# checks and settings made at the end of the configuration walk).
function(trv_targets_in folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    trv_targets_in(${subfolder} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The compiler of the test programs' own sources (TRV_TEST_CLANG).
include(TRVTestCompiler)

# Every target of the project compiles with these; TRV_WERROR makes them errors.
set(TRV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(TRV_WERROR)
  list(APPEND TRV_WARNINGS -Werror)
endif()

if(TRV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TRV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# gcc takes each source of a unity batch for a header and warns of a type in
# an unnamed namespace used by another type of the file (-Wsubobject-linkage),
# which is only a fault in a header that several sources include; each source
# sits in one batch.
if(CMAKE_UNITY_BUILD)
  add_compile_options($<${TRV_GCC_CXX}:-Wno-subobject-linkage>)
endif()
# With the fuzz targets, every library carries coverage instrumentation, so a
# fuzzer is guided by the code under test and not only by its own target.
# Programs (tests, benchmarks, tools; a fuzz target instruments itself) and
# the test programs' shared sources are never linked into a fuzzer: they
# compile without it. TRV_FUZZ_COVERAGE picks the libraries' instrumentation:
# "full", libFuzzer's own (with its comparison tracing, which long runs need
# to get past magic numbers and checksums), or "counters" (edge counters
# only), which compiles and runs faster and is what the short seed replays
# need.
set(TRV_FUZZ_COVERAGE full CACHE STRING "Coverage of the libraries in a fuzz build: full or counters")
if(TRV_BUILD_FUZZ)
  if(TRV_FUZZ_COVERAGE STREQUAL "full")
    set(trv_coverage -fsanitize=fuzzer-no-link)
  elseif(TRV_FUZZ_COVERAGE STREQUAL "counters")
    set(trv_coverage -fsanitize-coverage=inline-8bit-counters,pc-table)
  else()
    message(FATAL_ERROR "TRV_FUZZ_COVERAGE is full or counters, not ${TRV_FUZZ_COVERAGE}")
  endif()
  add_compile_options("$<$<NOT:$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<BOOL:$<TARGET_PROPERTY:TRV_TEST_PROGRAM>>>>:${trv_coverage}>")
endif()

# The test and benchmark programs' own sources (the tests, not the code under
# test, which keeps the build's flags) compile with TRV_TEST_SOURCE_OPTIONS
# and, with TRV_TEST_UNITY_BATCH, in unity batches of that size while the
# libraries stay one source at a time: CI's gcc build tests the libraries
# exactly as the main job ships them and builds its test programs cheaply.
# Under the sanitizers the test sources compile at -O0 unless set: the
# sanitizers check them as well, and they compile in about half the time.
set(TRV_TEST_SOURCE_OPTIONS "" CACHE STRING "Extra compile options of test and benchmark sources")
set(TRV_TEST_UNITY_BATCH 0 CACHE STRING "Unity batch size of test and benchmark programs (0: none)")
if((TRV_SANITIZE OR TRV_TSAN) AND NOT TRV_TEST_SOURCE_OPTIONS)
  set(TRV_TEST_SOURCE_OPTIONS -O0)
endif()

# What every test and benchmark program's own sources get; a test program's
# (not a benchmark's: BENCHMARK) compile with the test compiler.
function(trv_test_program name)
  set_target_properties(${name} PROPERTIES TRV_TEST_PROGRAM ON)
  if(NOT "BENCHMARK" IN_LIST ARGN)
    trv_test_compiler(${name})
  endif()
  target_compile_options(${name} PRIVATE ${TRV_WARNINGS} ${TRV_TEST_SOURCE_OPTIONS})
  if(TRV_TEST_UNITY_BATCH GREATER 0)
    # The batches: cmake/TRVUnity.cmake. -Wsubobject-linkage: as for the
    # unity builds above.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TRV_TEST_UNITY_BATCH})
    target_compile_options(${name} PRIVATE $<${TRV_GCC_CXX}:-Wno-subobject-linkage>)
  endif()
endfunction()

# GoogleTest's and gmock's headers are most of what a test source reads and
# instantiates. With TRV_TEST_PCH gmock.h, which includes gtest.h, is
# precompiled once per build by the object library trv_test_pch, and every
# test program's sources read that header: they compile with the same
# options (trv_test_program) and the same GoogleTest definitions, so the
# compiler accepts it. A test program's own definitions (its data folders)
# are not in the header, which does not use them. clang reads it with
# -include-pch; gcc takes a header only from beside the file it includes, so
# there the header is copied to gmock/gmock.h.gch of a folder that its users
# search first, and they include gmock/gmock.h (-Winvalid-pch: a header made
# with other options fails the build instead of being parsed again unseen).
#
# The header is compiled from its installed path, not from a file of the
# build tree, so that it names no checkout: ccache hashes the header's bytes
# into each user's result, and a header that named the clone would make every
# test source miss the cache in a fresh clone. ccache caches the header and
# its users only with CCACHE_SLOPPINESS=pch_defines,time_macros (set for these
# targets below), and clang's header only with -fno-pch-timestamp.
option(TRV_TEST_PCH "One precompiled GoogleTest/gmock header for every test program" OFF)
if(TRV_BUILD_TESTS AND TRV_TEST_PCH AND TRV_TEST_CXX_COMPILER_ID MATCHES "^(Clang|GNU)$")
  find_file(TRV_GMOCK_HEADER gmock/gmock.h REQUIRED)
  add_library(trv_test_pch OBJECT ${TRV_GMOCK_HEADER})
  set_source_files_properties(${TRV_GMOCK_HEADER} TARGET_DIRECTORY trv_test_pch PROPERTIES LANGUAGE CXX)
  # Position-independent as the test programs are (-fPIE, not a library's
  # -fPIC): the compiler refuses a header built otherwise.
  set_target_properties(trv_test_pch PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(trv_test_pch PRIVATE -fPIE -x c++-header
                         $<$<STREQUAL:${TRV_TEST_CXX_COMPILER_ID},Clang>:-fpch-instantiate-templates>)
  target_link_libraries(trv_test_pch PRIVATE GTest::gtest GTest::gmock)
  # A target's sources wait for the targets it depends on to be generated,
  # not for an object library's objects: the header is made such a target.
  if(TRV_TEST_CXX_COMPILER_ID STREQUAL "GNU")
    set(TRV_TEST_PCH_FOLDER ${PROJECT_BINARY_DIR}/trv_test_pch)
    # Beside it the header itself, which a source's own later include of
    # gmock/gmock.h finds there (and skips, as the precompiled one defined
    # its include guard).
    add_custom_command(OUTPUT ${TRV_TEST_PCH_FOLDER}/gmock/gmock.h.gch ${TRV_TEST_PCH_FOLDER}/gmock/gmock.h
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:trv_test_pch> ${TRV_TEST_PCH_FOLDER}/gmock/gmock.h.gch
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${TRV_GMOCK_HEADER} ${TRV_TEST_PCH_FOLDER}/gmock/gmock.h
      DEPENDS $<TARGET_OBJECTS:trv_test_pch> VERBATIM)
    add_custom_target(trv_test_pch_file DEPENDS ${TRV_TEST_PCH_FOLDER}/gmock/gmock.h.gch
                                                ${TRV_TEST_PCH_FOLDER}/gmock/gmock.h)
  else()
    add_custom_target(trv_test_pch_file DEPENDS $<TARGET_OBJECTS:trv_test_pch>)
  endif()
endif()
function(trv_test_pch_options name)
  if(TRV_TEST_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  trv_test_launcher(${name} CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
endfunction()
# trv_pch_kind(TARGET NAME_VAR VISIBILITY_VAR INLINES_VAR): clang takes a
# precompiled header only with the symbols' default visibility it was made
# with: the header's name in NAME_VAR gets TARGET's visibility and hidden
# inlines appended; VISIBILITY_VAR and INLINES_VAR are set to TARGET's.
function(trv_pch_kind target name_var visibility_var inlines_var)
  set(name "${${name_var}}")
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
  get_target_property(inlines_hidden ${target} VISIBILITY_INLINES_HIDDEN)
  if(visibility)
    string(APPEND name _${visibility})
  else()
    set(visibility "")
  endif()
  if(inlines_hidden)
    string(APPEND name _inlines_hidden)
  endif()
  set(${name_var} "${name}" PARENT_SCOPE)
  set(${visibility_var} "${visibility}" PARENT_SCOPE)
  set(${inlines_var} "${inlines_hidden}" PARENT_SCOPE)
endfunction()
# trv_pch_use(TARGET PCH): TARGET's C++ sources read the precompiled header
# of the object library PCH.
function(trv_pch_use target pch)
  add_dependencies(${target} ${pch}_file)
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include-pch $<TARGET_OBJECTS:${pch}>>")
  trv_test_pch_options(${target})
endfunction()
function(trv_test_pch_user name)
  if(NOT TARGET trv_test_pch)
    return()
  endif()
  add_dependencies(${name} trv_test_pch_file)
  if(TRV_TEST_CXX_COMPILER_ID STREQUAL "GNU")
    # -fpch-preprocess: the compiler cache's preprocessed text names the
    # header instead of holding it.
    target_include_directories(${name} BEFORE PRIVATE ${TRV_TEST_PCH_FOLDER})
    target_compile_options(${name} PRIVATE "SHELL:-include gmock/gmock.h" -Winvalid-pch -fpch-preprocess)
  else()
    target_compile_options(${name} PRIVATE "SHELL:-include-pch $<TARGET_OBJECTS:trv_test_pch>")
  endif()
  trv_test_pch_options(${name})
endfunction()
if(TARGET trv_test_pch)
  trv_test_program(trv_test_pch)
  trv_test_pch_options(trv_test_pch)
  # The header is one source of its own, never a unity batch (which
  # TRV_TEST_UNITY_BATCH would make of it above).
  set_target_properties(trv_test_pch PROPERTIES UNITY_BUILD OFF)
endif()

# The test programs of the Qt applications and their layer (those that link
# Qt Widgets) cost 3 to 10 times a library's to compile. CI's gcc build
# leaves them out (-DTRV_QT_TESTS=OFF: not built by default, their tests
# disabled): the ASan+UBSan build builds and runs them, and the gcc build still compiles the applications themselves as
# shipped (docs/ci-cost.md says which pass runs what).
option(TRV_QT_TESTS "Build the test programs that link Qt Widgets" ON)

# What a test of Qt widgets needs in its environment: windows on the
# offscreen platform, and the leak checker told of the caches that the
# system's libraries under Qt never free.
set(TRV_QT_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/appkit/tests/lsan-system.supp)

# trv_test_uses_simulator(TARGET): TARGET, a test program or a program a
# test runs, talks to the simulated disc printer: its path below the build
# tree in TRV_DISC_PRINTER_SIM, and the simulator and the device model's
# test plug-in of connection type "IP" that reaches it built before TARGET.
function(trv_test_uses_simulator target)
  target_compile_definitions(${target} PRIVATE
    TRV_DISC_PRINTER_SIM="$<PATH:RELATIVE_PATH,$<TARGET_FILE:trv-disc-printer-sim>,${PROJECT_BINARY_DIR}>")
  add_dependencies(${target} trv-disc-printer-sim core_test_plugin_TestIPDevice)
endfunction()

# trv_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS x] [NO_PCH] [QT] [SIMULATOR])
# One GoogleTest executable, registered with ctest as one test per binary.
# NO_PCH: without the precompiled header, for programs that compile
# otherwise (Qt's programs are position-independent code, -fPIC, where the
# header is built for executables, -fPIE). QT: a program of Qt widgets
# (NO_PCH, TRV_QT_TEST_ENVIRONMENT). SIMULATOR: it talks to the simulated
# disc printer (trv_test_uses_simulator).
function(trv_add_test name)
  if(NOT TRV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_PCH;QT;SIMULATOR" "" "SOURCES;LIBS;LABELS;APART" ${ARGN})
  set(left_out OFF)
  if(NOT TRV_QT_TESTS)
    foreach(library IN LISTS T_LIBS)
      trv_qt_links_widgets(${library} qt)
      if(qt)
        set(left_out ON)
      endif()
    endforeach()
  endif()
  add_executable(${name} ${T_SOURCES})
  trv_test_program(${name})
  if(NOT T_NO_PCH AND NOT T_QT)
    trv_test_pch_user(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} trv_testsupport_files GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_SIMULATOR)
    trv_test_uses_simulator(${name})
  endif()
  set(environment "TRV_SOURCE_DIR=${PROJECT_SOURCE_DIR};TRV_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(T_QT)
    list(APPEND environment ${TRV_QT_TEST_ENVIRONMENT})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  # APART Suite.Case...: cases that mostly wait run as tests of their own,
  # NAME.Suite.Case, beside the others; the program's own test skips them.
  set(tests ${name})
  if(T_APART)
    string(REPLACE ";" ":" apart "${T_APART}")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${apart}")
    foreach(case IN LISTS T_APART)
      add_test(NAME ${name}.${case} COMMAND ${name} --gtest_filter=${case})
      set_tests_properties(${name}.${case} PROPERTIES ENVIRONMENT "${environment}")
      list(APPEND tests ${name}.${case})
    endforeach()
  endif()
  if(T_LABELS)
    set_tests_properties(${tests} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(left_out)
    # Without TRV_QT_TESTS: the program is not built with the rest and its
    # tests are listed as not run (ctest's "Disabled"), not as failed.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    set_tests_properties(${tests} PROPERTIES DISABLED ON)
    set_property(DIRECTORY APPEND PROPERTY TRV_QT_TESTS_LEFT_OUT ${name})
    # A test of the folder added after this one that runs the program (by a
    # script, its cases apart) bears its name up to "_tests"
    # (printerselector_window_bonjour): disabled too, at the folder's end.
    cmake_language(DEFER CALL trv_qt_tests_left_out_disable)
  endif()
endfunction()

# trv_add_script_test(NAME [QT] [SCHEDULER] [TIMEOUT seconds] COMMAND command arg...)
# A test that runs a script (around test programs, a private scheduler, the
# installed files), skipped where what it needs cannot be had (the script
# ends with status 77: no root, no namespaces, a missing daemon). QT: it
# shows Qt widgets (TRV_QT_TEST_ENVIRONMENT). SCHEDULER: it starts a private
# scheduler in a network namespace of its own (testsupport/namespace), and
# such tests take turns (lock private_cupsd). TIMEOUT: 120 s by default.
function(trv_add_script_test name)
  if(NOT TRV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(S "QT;SCHEDULER" "TIMEOUT" "COMMAND" ${ARGN})
  if(S_UNPARSED_ARGUMENTS OR NOT S_COMMAND)
    message(FATAL_ERROR "trv_add_script_test(${name}): COMMAND is required (unknown: ${S_UNPARSED_ARGUMENTS})")
  endif()
  if(NOT S_TIMEOUT)
    set(S_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${S_COMMAND})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${S_TIMEOUT})
  if(S_QT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${TRV_QT_TEST_ENVIRONMENT}")
  endif()
  if(S_SCHEDULER)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK private_cupsd)
  endif()
endfunction()

# trv_qt_test_support(TARGET... [TESTS test...]): what only the test programs
# that link Qt Widgets need or add (their task bundles and modules, a Qt test
# program of its own kind, a demonstration): without TRV_QT_TESTS not built
# by default (a left-out program that depends on one still builds it), and
# the TESTS listed as not run.
function(trv_qt_test_support)
  cmake_parse_arguments(S "" "" "TESTS" ${ARGN})
  if(NOT TRV_QT_TESTS)
    set_target_properties(${S_UNPARSED_ARGUMENTS} PROPERTIES EXCLUDE_FROM_ALL ON)
    if(S_TESTS)
      set_tests_properties(${S_TESTS} PROPERTIES DISABLED ON)
    endif()
  endif()
endfunction()

function(trv_qt_tests_left_out_disable)
  get_property(programs DIRECTORY PROPERTY TRV_QT_TESTS_LEFT_OUT)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(program IN LISTS programs)
    string(REGEX REPLACE "_tests$" "" stem ${program})
    foreach(test IN LISTS tests)
      if(test MATCHES "^${stem}(_|\\.|$)")
        set_tests_properties(${test} PROPERTIES DISABLED ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# trv_add_bench(NAME SOURCES ... LIBS ... [SMOKE_WRAPPER COMMAND ...] [SMOKE_ARGS ARG ...])
# With the tests too, each benchmark program gets a test, NAME_smoke (label
# bench): a smoke run of every benchmark in it, one iteration and one round
# each, that fails when the program fails or a benchmark reports an error
# (bench/smoke.sh), so that a benchmark that no longer runs is seen. Its
# figures are not looked at. SMOKE_WRAPPER runs the program there, for a
# benchmark that runs inside a script that sets up what it measures beside;
# SMOKE_ARGS are the program's arguments there.
function(trv_add_bench name)
  if(NOT TRV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS;SMOKE_WRAPPER;SMOKE_ARGS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  trv_test_program(${name} BENCHMARK)
  target_link_libraries(${name} PRIVATE ${B_LIBS} trv_testsupport_files benchmark::benchmark benchmark::benchmark_main)
  if(TRV_BUILD_TESTS)
    add_test(NAME ${name}_smoke
             COMMAND bash ${PROJECT_SOURCE_DIR}/bench/smoke.sh ${B_SMOKE_WRAPPER} -- $<TARGET_FILE:${name}> ${B_SMOKE_ARGS})
    set_tests_properties(${name}_smoke PROPERTIES LABELS bench TIMEOUT 600
      ENVIRONMENT "TRV_SOURCE_DIR=${PROJECT_SOURCE_DIR};TRV_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endif()
endfunction()

# trv_add_fuzz(NAME SOURCES ... LIBS ... [CORPUS dir...])
# A libFuzzer target; with TRV_BUILD_FUZZ it also gets a short bounded ctest run
# (label fuzz): every seed of the corpus is run first, whatever the time, then
# new inputs for the rest of TRV_FUZZ_SECONDS. The seeds are the check; the
# few seconds after them only try the latest change's nearest neighbours.
# Long runs, to find new faults, are started by hand (-max_total_time=...).
set(TRV_FUZZ_SECONDS 4 CACHE STRING "Seconds of each fuzz target's ctest run, its seeds included")
function(trv_add_fuzz name)
  if(NOT TRV_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE ${TRV_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} trv_testsupport_files)
  # New inputs go to a folder of the build tree; the seed corpus stays read-only.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${work})
  set(args -max_total_time=${TRV_FUZZ_SECONDS} -rss_limit_mb=2048 ${work})
  if(F_CORPUS)
    list(APPEND args ${F_CORPUS})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${args})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120
    ENVIRONMENT "TRV_SOURCE_DIR=${PROJECT_SOURCE_DIR};TRV_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# The libraries' optimization level under the sanitizers, then the
# precompiled Qt header of the targets that link Qt Widgets (TRV_QT_PCH),
# which follows it.
include(TRVSanitizeOptimization)
include(TRVQtPch)
# The precompiled standard headers of the other libraries and programs (TRV_STD_PCH).
include(TRVStdPch)
