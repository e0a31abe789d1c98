# The compiler of the test programs' own sources. A gcc build compiles them
# with gcc, unless TRV_TEST_CLANG is on: then with clang (same C++ library,
# libstdc++, and ABI), linked as before against the libraries that gcc
# compiled. Every library, program, tool, plug-in and benchmark keeps gcc
# and its command line. CI's gcc build does this: clang compiles the test
# sources in about half of gcc's CPU time (docs/ci-cost.md).
#
# A build has one C++ compiler, so a test target reaches clang through the
# compiler cache: its launcher names the compiler ccache runs instead of the
# one on the command line (CCACHE_COMPILER), and the option needs ccache as
# CMAKE_CXX_COMPILER_LAUNCHER. The target's options are those for clang
# (TRV_TEST_CXX_COMPILER_ID, and the target property TRV_TEST_CLANG that
# the generator expressions of gcc's own options look at), so the command
# line clang gets is the one compile_commands.json lists, whose first word
# still names the build's compiler (a launcher is never listed there). The
# cache stores the objects under clang's identity, as in the clang builds.
option(TRV_TEST_CLANG "In a gcc build, compile the test programs' own sources with clang" OFF)

# The compiler of the test programs' sources: Clang or GNU.
set(TRV_TEST_CXX_COMPILER_ID ${CMAKE_CXX_COMPILER_ID})
if(TRV_TEST_CLANG AND TRV_BUILD_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  if(NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    message(FATAL_ERROR "TRV_TEST_CLANG runs clang through the compiler cache: configure with "
                        "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
  endif()
  find_program(TRV_TEST_CLANG_COMPILER clang++ REQUIRED)
  set(TRV_TEST_CXX_COMPILER_ID Clang)
endif()

# True in a target's compile options when gcc compiles its C++ sources.
set(TRV_GCC_CXX "$<AND:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<NOT:$<BOOL:$<TARGET_PROPERTY:TRV_TEST_CLANG>>>>")

# trv_test_launcher(TARGET [VARIABLE=value...]): the target's compiler
# launcher, the build's with these variables in its environment, and the
# test compiler when it is not the build's.
function(trv_test_launcher name)
  set(environment ${ARGN})
  get_target_property(clang ${name} TRV_TEST_CLANG)
  if(clang)
    list(PREPEND environment CCACHE_COMPILER=${TRV_TEST_CLANG_COMPILER})
  endif()
  if(environment AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;${environment};${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endfunction()

# A test program's own sources (not a benchmark's) compile with the test
# compiler.
function(trv_test_compiler name)
  if(TRV_TEST_CXX_COMPILER_ID STREQUAL CMAKE_CXX_COMPILER_ID)
    return()
  endif()
  set_target_properties(${name} PROPERTIES TRV_TEST_CLANG ON)
  trv_test_launcher(${name})
endfunction()
