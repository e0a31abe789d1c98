# Unity builds (CI builds with -DCMAKE_UNITY_BUILD=ON): each target's sources
# compile in batches, one translation unit per batch, so that the headers
# they share are read once a batch. Two sources of a target that define the
# same name with internal linkage (a helper in an unnamed namespace, a static
# registrar) cannot share a batch. A library's sources give such names their
# own word and never compile alone; a test program's clashing sources may
# compile alone, as listed here.
#
#   trv_unity_alone(TARGET file...)   files relative to the top of the tree
#
# A batch that fails to compile names its sources in the error
# (build/.../Unity/TARGET/unity_N_cxx.cxx includes them).
function(trv_unity_alone target)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(test_program ${target} TRV_TEST_PROGRAM)
  if(NOT test_program)
    message(FATAL_ERROR "${target}: only a test program's sources may compile alone; "
                        "give the clashing names of ${ARGN} their source's own word")
  endif()
  get_target_property(folder ${target} SOURCE_DIR)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
  set_source_files_properties(${ARGN} DIRECTORY ${folder} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

if(NOT CMAKE_UNITY_BUILD AND NOT TRV_TEST_UNITY_BATCH GREATER 0)
  return()
endif()

trv_unity_alone(corefoundation_tests platform/corefoundation/tests/CFCalendarFormat_test.cpp
                platform/corefoundation/tests/CFLocalePreferences_test.cpp
                platform/corefoundation/tests/CFURLResource_test.cpp platform/corefoundation/tests/CFURL_test.cpp
                platform/corefoundation/tests/CFXMLParser_test.cpp)
trv_unity_alone(jobsettings_tests jobsettings/tests/cachefile_test.cpp jobsettings/tests/readfromcontainerheuristics_test.cpp)
trv_unity_alone(driver_raster_tests driver/raster/tests/RasterPage_test.cpp driver/raster/tests/RasterStream_test.cpp)
trv_unity_alone(driver_io_tests driver/io/tests/ConnectionInfo_test.cpp driver/io/tests/IOConnection_test.cpp)
trv_unity_alone(ppdgen_generators_tests driver/ppdgen/generators/tests/badinput_test.cpp
                driver/ppdgen/generators/tests/identity_test.cpp driver/ppdgen/generators/tests/statusattributes_test.cpp
                driver/ppdgen/generators/tests/papersizes_test.cpp driver/ppdgen/generators/tests/template_test.cpp)
trv_unity_alone(driver_render_tests driver/render/tests/flowfile_test.cpp driver/render/tests/renderer_test.cpp
                driver/render/tests/GrayBand_test.cpp)
trv_unity_alone(ppdmodel_tests legacydriver/ppdmodel/tests/golden_test.cpp legacydriver/ppdmodel/tests/libcups_peer_test.cpp
                legacydriver/ppdmodel/tests/ownership_test.cpp legacydriver/ppdmodel/tests/validation_test.cpp)
trv_unity_alone(legacydriver_utility_tests legacydriver/utility/tests/DiscJobSettings_test.cpp
                legacydriver/utility/tests/Variant_test.cpp)
trv_unity_alone(legacydriver_status_tests legacydriver/status/tests/JobStatus_test.cpp
                legacydriver/status/tests/OsselTolerance_test.cpp)

# The batches themselves. CMake's own unity files include each source by its
# absolute path, so a batch's text differs in every clone of the tree and the
# compiler cache can only match it after preprocessing it again. Here each
# target that asks for a unity build (UNITY_BUILD, UNITY_BUILD_BATCH_SIZE)
# gets its batches written at configure time, in the sources' order and
# with CMake's rules (per language; a source with SKIP_UNITY_BUILD_INCLUSION,
# HEADER_FILE_ONLY or compile settings of its own compiles alone), each
# including its sources by their path in the tree, found through
# `-iquote <tree>`: a batch reads the same in every clone. __FILE__ is that
# path too (the compiler cache hands the compiler `-iquote` relative to the
# build folder; that prefix is mapped away as the checkout's is).
function(trv_unity_batches target)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(type ${target} TYPE)
  if(NOT unity OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
    return()
  endif()
  get_target_property(batch_size ${target} UNITY_BUILD_BATCH_SIZE)
  if(NOT batch_size MATCHES "^[0-9]+$")
    set(batch_size 8) # CMake's default
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(kept)
  set(batched_C)
  set(batched_CXX)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      list(APPEND kept ${source})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    if(NOT EXISTS ${path})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${binary_dir} NORMALIZE OUTPUT_VARIABLE path)
    endif()
    get_source_file_property(language ${path} TARGET_DIRECTORY ${target} LANGUAGE)
    if(NOT language)
      if(path MATCHES "\\.(cpp|cc|cxx|C|c\\+\\+)$")
        set(language CXX)
      elseif(path MATCHES "\\.c$")
        set(language C)
      endif()
    endif()
    set(alone OFF)
    # A generated source compiles alone: its batch would not wait for it.
    foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_DEFINITIONS
                     COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED)
      get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(alone ON)
      endif()
    endforeach()
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_tree)
    if(alone OR NOT in_tree OR NOT language MATCHES "^(C|CXX)$")
      list(APPEND kept ${source})
    else()
      list(APPEND batched_${language} ${path})
    endif()
  endforeach()
  set(unity_dir ${binary_dir}/Unity/${target})
  set(batches)
  set(languages CXX C)
  set(extensions cxx c)
  foreach(language extension IN ZIP_LISTS languages extensions)
    list(LENGTH batched_${language} total)
    set(size ${batch_size})
    if(size EQUAL 0)
      set(size ${total}) # one batch of every source, as CMake's 0
    endif()
    set(index 0)
    set(start 0)
    while(start LESS total)
      list(SUBLIST batched_${language} ${start} ${size} paths)
      set(text)
      foreach(path IN LISTS paths)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE in_tree)
        string(APPEND text "#include \"${in_tree}\"\n")
      endforeach()
      set(batch ${unity_dir}/unity_${index}_${extension}.${extension})
      file(WRITE ${batch}.new "/* A unity batch of ${target}, written when the build is configured. */\n\n${text}")
      file(COPY_FILE ${batch}.new ${batch} ONLY_IF_DIFFERENT)
      file(REMOVE ${batch}.new)
      list(APPEND batches ${batch})
      math(EXPR index "${index} + 1")
      math(EXPR start "${start} + ${size}")
    endwhile()
  endforeach()
  if(batches)
    set_property(TARGET ${target} PROPERTY SOURCES ${batches} ${kept})
    target_compile_options(${target} PRIVATE "SHELL:-iquote ${PROJECT_SOURCE_DIR}"
                           -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
    cmake_path(RELATIVE_PATH PROJECT_SOURCE_DIR BASE_DIRECTORY ${PROJECT_BINARY_DIR} OUTPUT_VARIABLE tree_from_build)
    if(NOT tree_from_build MATCHES "^\\.?$")
      target_compile_options(${target} PRIVATE -fmacro-prefix-map=${tree_from_build}/=)
    endif()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
endfunction()

trv_targets_in(${PROJECT_SOURCE_DIR} trv_all_targets)
foreach(target IN LISTS trv_all_targets)
  trv_unity_batches(${target})
endforeach()
