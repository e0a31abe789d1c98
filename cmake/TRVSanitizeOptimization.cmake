# The optimization level of the libraries and programs under the sanitizers
# (TRV_SANITIZE). Most keep the build's level (-O1, scripts/test.sh): the
# print path, which the label prints and golden files run at length under
# the sanitizers, and the device model, the command filter, selection and
# the USB stack, whose fuzz targets try two to ten times fewer inputs a
# second at -O0. The folders of
# TRV_SANITIZE_O0_FOLDERS, the Qt applications and their layer, whose
# sources cost the most to compile and whose code the tests run little,
# compile at -O0 (docs/ci-cost.md, "The ASan+UBSan libraries of the Qt
# applications at -O0"); the sanitizers check them alike. The test
# programs' own sources are at -O0 already (TRV_TEST_SOURCE_OPTIONS); the
# fuzz targets' own sources keep the build's level; the gcc and
# ThreadSanitizer builds are not touched.
#
# Each folder is relative to the tree and counts with the folders below it.
# A target of such a folder carries TRV_OPTIMIZATION "O0", which
# cmake/TRVQtPch.cmake reads to give it a precompiled Qt header of its level.
set(TRV_SANITIZE_O0_FOLDERS "apps;platform/appkit"
    CACHE STRING "Folders whose libraries and programs compile at -O0 under the sanitizers")

function(trv_sanitize_optimization_attach)
  if(NOT TRV_SANITIZE)
    return()
  endif()
  foreach(folder IN LISTS TRV_SANITIZE_O0_FOLDERS)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "TRV_SANITIZE_O0_FOLDERS: no folder ${folder}")
    endif()
    trv_targets_in(${PROJECT_SOURCE_DIR}/${folder} targets)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(test_program ${target} TRV_TEST_PROGRAM)
      get_target_property(options ${target} COMPILE_OPTIONS)
      if(test_program OR options MATCHES "-fsanitize=fuzzer")
        continue()
      endif()
      # After the build's flags on the command line: this one holds.
      target_compile_options(${target} PRIVATE -O0)
      set_target_properties(${target} PROPERTIES TRV_OPTIMIZATION O0)
    endforeach()
  endforeach()
endfunction()
# Before cmake/TRVQtPch.cmake's own deferred call, which reads TRV_OPTIMIZATION.
cmake_language(DEFER CALL trv_sanitize_optimization_attach)
