# Most of the libraries' and programs' sources include a few standard headers
# (<string> above all), which each unity batch parses and instantiates again.
# With TRV_STD_PCH (clang) these headers are precompiled once per build and
# kind of target, and the C++ sources of every library, program, plug-in and
# fuzz target read them (-include-pch): about a fifth of a library batch's
# compile time (docs/ci-cost.md). The test programs read the GoogleTest
# header and the targets that link Qt Widgets the Qt one instead (a target
# reads one precompiled header at most).
#
# The headers are the ones scripts/check-compiles-alone.py precompiles for
# its own parse (STANDARD_HEADERS there; keep the two lists alike): a source
# that forgets one of these includes compiles in this build, and the check
# does not see it either. The gcc build (the main job's command lines, no
# such header, the same unity batches) still compiles each batch's first
# source without it, and the check the others, against any other header.
#
# clang takes a precompiled header only when the options that change a
# source's meaning match those it was made with: position-independent code
# or executable (-fPIC / -fPIE), the symbols' default visibility, the
# language standard, the sanitizers that define macros (address, thread),
# the fuzzer's instrumentation, and whether the code is optimized at all
# (__OPTIMIZE__: -O0 against -O1 is refused, -O1 against -O2 accepted, as
# the level only changes the code each user generates). Each header is an
# object library of the top folder, so it gets the build's own options
# (CMAKE_CXX_FLAGS, the sanitizers, the fuzz coverage of a non-program) as
# its users do, and one header is made for each kind of user: library or
# executable, visibility, fuzz target. A user whose options differ in one
# of those ways fails to compile with clang's message ("... differs in PCH
# file vs. current file"), it is never parsed otherwise unseen. The options
# that only change the generated code (the coverage counters, UBSan's
# checks, the -O level above 0) are not in the header: clang generates every
# function in the user, with the user's options.
#
# Macros are the exception: clang accepts a user that defines more of them
# than the header did, and a feature macro (_FILE_OFFSET_BITS, _GNU_SOURCE,
# _POSIX_C_SOURCE...) defined after the C library's headers were read has no
# effect on them. So a target that defines a macro beginning with an
# underscore, itself or through the libraries it links, or whose sources
# define one, compiles without the header; as does one whose libraries set
# its position-independent code (Qt's -fPIC, for a fuzz target of a Qt
# library), which no kind of header here matches.
#
# The header is compiled from an installed path with the standard headers
# given as -include, as the GoogleTest one is (cmake/TRVHelpers.cmake), so
# that it names no checkout and a fresh clone still hits the compiler cache.
include(TRVLinkClosure)

option(TRV_STD_PCH "One precompiled header of the commonest standard headers for libraries and programs (clang)" OFF)
set(TRV_STD_PCH_HEADERS string vector map memory functional algorithm cstdint cstring cstdio cstdlib mutex atomic
                        optional utility)

# Whether `target` or a library it links (through their link interfaces)
# defines a macro beginning with an underscore, or one of its sources does
# (a unity batch's sources are those it includes), or a library asks for
# position-independent code of its own kind.
function(trv_std_pch_feature_macros target out)
  set(found OFF)
  set(seen)
  set(pending ${target})
  while(pending AND NOT found)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    set(definitions)
    set(links)
    # Definitions, and options that may hold some (-D_REENTRANT of a
    # package's flags).
    foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      get_target_property(value ${current} ${property})
      if(value)
        list(APPEND definitions ${value})
      endif()
    endforeach()
    get_target_property(value ${current} INTERFACE_LINK_LIBRARIES)
    if(value)
      list(APPEND links ${value})
    endif()
    if(current STREQUAL target)
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS)
        get_target_property(value ${current} ${property})
        if(value)
          list(APPEND definitions ${value})
        endif()
      endforeach()
      get_target_property(value ${current} LINK_LIBRARIES)
      if(value)
        list(APPEND links ${value})
      endif()
      get_target_property(folder ${current} SOURCE_DIR)
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS)
        get_property(value DIRECTORY ${folder} PROPERTY ${property})
        list(APPEND definitions ${value})
      endforeach()
    endif()
    foreach(definition IN LISTS definitions)
      # A definition behind a generator expression ($<...:_X>) too; and a
      # library that asks its users for code of its own kind (Qt's -fPIC,
      # which a fuzz target that links Qt gets).
      if(definition MATCHES "(^|[:>-]D?)_[A-Za-z_]|-fPI[CE]|-fpi[ce]|-fno-pi[ce]")
        set(found ON)
      endif()
    endforeach()
    trv_append_linked_targets(pending links)
  endwhile()
  if(NOT found)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(paths)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      if(path MATCHES "/Unity/[^/]+/unity_[0-9]+_cxx\\.cxx$")
        file(STRINGS ${path} included REGEX "^#include \"")
        list(TRANSFORM included REPLACE "^#include \"([^\"]+)\".*" "${PROJECT_SOURCE_DIR}/\\1")
        list(APPEND paths ${included})
      elseif(path MATCHES "\\.(cpp|cc|cxx)$" AND EXISTS ${path})
        list(APPEND paths ${path})
      endif()
    endforeach()
    foreach(path IN LISTS paths)
      file(STRINGS ${path} defined REGEX "^[ \t]*#[ \t]*define[ \t]+_[A-Za-z_]")
      if(defined)
        set(found ON)
        break()
      endif()
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The header `name` for users of that kind.
function(trv_std_pch_library name executable visibility inlines_hidden fuzz)
  find_file(TRV_STD_PCH_SOURCE stdint.h REQUIRED)
  add_library(${name} OBJECT ${TRV_STD_PCH_SOURCE})
  set_source_files_properties(${TRV_STD_PCH_SOURCE} TARGET_DIRECTORY ${name} PROPERTIES LANGUAGE CXX)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  if(executable)
    # -fPIE as an executable's sources, where an object library is -fPIC.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE)
  else()
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  if(visibility)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET ${visibility})
  endif()
  if(inlines_hidden)
    set_target_properties(${name} PROPERTIES VISIBILITY_INLINES_HIDDEN ON)
  endif()
  if(fuzz)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
  # stdint.h, which the headers before it already read, adds nothing; each
  # -include stays one option (SHELL:, or CMake would fold them into one).
  set(includes ${TRV_STD_PCH_HEADERS})
  list(TRANSFORM includes PREPEND "SHELL:-include ")
  target_compile_options(${name} PRIVATE ${TRV_WARNINGS} -x c++-header -fpch-instantiate-templates ${includes})
  trv_test_pch_options(${name})
  add_custom_target(${name}_file DEPENDS $<TARGET_OBJECTS:${name}>)
endfunction()

function(trv_std_pch_attach)
  if(NOT TRV_STD_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  trv_targets_in(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(test_program ${target} TRV_TEST_PROGRAM)
    get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(standard ${target} CXX_STANDARD)
    # A test program's own sources (-O0, the GoogleTest header), a program
    # that picks its own optimization level (a test's helper at -O0), a
    # target that already reads a precompiled header (Qt's), and the
    # headers themselves are left as they are.
    if(imported OR test_program OR NOT pic OR options MATCHES "-include-pch|-x;c\\+\\+-header|(^|;)-O"
       OR NOT standard STREQUAL "${CMAKE_CXX_STANDARD}")
      continue()
    endif()
    trv_std_pch_feature_macros(${target} macros)
    if(macros)
      continue()
    endif()
    set(executable OFF)
    set(pch trv_std_pch)
    if(type STREQUAL "EXECUTABLE")
      set(executable ON)
      string(APPEND pch _program)
    endif()
    set(fuzz OFF)
    if(options MATCHES "-fsanitize=fuzzer(;|$)")
      set(fuzz ON)
      string(APPEND pch _fuzz)
    endif()
    trv_pch_kind(${target} pch visibility inlines_hidden)
    if(NOT TARGET ${pch})
      trv_std_pch_library(${pch} "${executable}" "${visibility}" "${inlines_hidden}" "${fuzz}")
    endif()
    trv_pch_use(${target} ${pch})
  endforeach()
endfunction()
cmake_language(DEFER CALL trv_std_pch_attach)
