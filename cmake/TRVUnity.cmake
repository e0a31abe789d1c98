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
# (build/.../Unity/unity_N_cxx.cxx includes them).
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
trv_unity_alone(legacydriver_status_tests legacydriver/status/tests/JobStatus_test.cpp)
