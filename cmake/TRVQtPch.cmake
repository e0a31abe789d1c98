# The Qt headers are most of what an application's source reads: a source of
# the applications (apps/) or of their layer (platform/appkit) takes 3 to 10
# times the compile time of a library source. With TRV_QT_PCH (clang) the Qt
# Widgets module header, which brings QtCore and QtGui with it, is
# precompiled once per build and every target that links Qt Widgets reads it
# (-include-pch): one header for the libraries, programs and plug-ins (the
# build's optimization level, or -O0 for those that compile so under the
# sanitizers, cmake/TRVSanitizeOptimization.cmake), one for the test
# programs (theirs, -O0; trv_test_program), one for the libraries and plug-ins that hide their
# symbols (clang takes a header only with the visibility it was made with). Nothing in the applications' CMakeLists asks for it: at
# the end of the configuration every target that links Qt6::Widgets, directly
# or through a library of ours, is given the header that fits it.
#
# The header is compiled from its installed path (as the GoogleTest header
# is, cmake/TRVHelpers.cmake), so that it names no checkout and a fresh clone
# still hits the compiler cache. Its users get the definitions of Qt Widgets
# (QT_CORE_LIB, QT_GUI_LIB, QT_WIDGETS_LIB), as the header does; a test's
# QT_TESTLIB_LIB and its own definitions are not in the header, which does
# not use them.
#
# A source that forgets a Qt include still compiles here: the compiles-alone
# check (scripts/check-compiles-alone.py) compiles every source without this
# header, so a missing Qt include stays visible there.
include(TRVLinkClosure)

option(TRV_QT_PCH "One precompiled Qt Widgets header for the targets that link Qt Widgets (clang)" OFF)

# Whether `target` links Qt6::Widgets, directly or through the libraries it
# links (followed through their link interfaces).
function(trv_qt_links_widgets target out)
  trv_link_closure(${target} linked)
  set(found OFF)
  if("Qt6::Widgets" IN_LIST linked)
    set(found ON)
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The precompiled header trv_qt_pch (or trv_qt_test_pch, with `test`: the
# test programs' options) and the target its users wait for.
function(trv_qt_pch_library name test visibility inlines_hidden optimization)
  find_file(TRV_QT_WIDGETS_HEADER QtWidgets PATHS ${Qt6Widgets_INCLUDE_DIRS} NO_DEFAULT_PATH REQUIRED)
  add_library(${name} OBJECT ${TRV_QT_WIDGETS_HEADER})
  set_source_files_properties(${TRV_QT_WIDGETS_HEADER} TARGET_DIRECTORY ${name} PROPERTIES LANGUAGE CXX)
  # Position-independent code (-fPIC), as Qt asks of every user.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE ON)
  if(visibility)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET ${visibility})
  endif()
  if(inlines_hidden)
    set_target_properties(${name} PROPERTIES VISIBILITY_INLINES_HIDDEN ON)
  endif()
  target_compile_options(${name} PRIVATE -x c++-header -fpch-instantiate-templates)
  target_link_libraries(${name} PRIVATE Qt6::Widgets)
  if(test)
    trv_test_program(${name})
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  else()
    target_compile_options(${name} PRIVATE ${TRV_WARNINGS})
  endif()
  if(optimization STREQUAL "O0")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  trv_test_pch_options(${name})
  add_custom_target(${name}_file DEPENDS $<TARGET_OBJECTS:${name}>)
endfunction()

function(trv_qt_pch_attach)
  if(NOT TRV_QT_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  trv_targets_in(${PROJECT_SOURCE_DIR} targets)
  set(users)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    # The fuzz targets compile with the fuzzer's own instrumentation; a
    # target that already reads a precompiled header keeps it.
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options MATCHES "-fsanitize=fuzzer|-include-pch")
      continue()
    endif()
    trv_qt_links_widgets(${target} links)
    if(links)
      list(APPEND users ${target})
    endif()
  endforeach()
  if(NOT users)
    return()
  endif()
  find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
  foreach(target IN LISTS users)
    # clang takes a header only with the optimization level and the
    # symbols' default visibility it was made with: one header for each
    # such kind of user (a library whose symbols are hidden has its own).
    get_target_property(test_program ${target} TRV_TEST_PROGRAM)
    # A library or program at -O0 under the sanitizers
    # (cmake/TRVSanitizeOptimization.cmake).
    get_target_property(optimization ${target} TRV_OPTIMIZATION)
    set(pch trv_qt_pch)
    if(test_program)
      string(APPEND pch _test)
    elseif(optimization STREQUAL "O0")
      string(APPEND pch _O0)
    endif()
    trv_pch_kind(${target} pch visibility inlines_hidden)
    if(NOT TARGET ${pch})
      trv_qt_pch_library(${pch} "${test_program}" "${visibility}" "${inlines_hidden}" "${optimization}")
    endif()
    trv_pch_use(${target} ${pch})
  endforeach()
endfunction()
cmake_language(DEFER CALL trv_qt_pch_attach)
