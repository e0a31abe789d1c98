# The configuration the main job ships: gcc, RelWithDebInfo (-O2 -g), with
# ccache, linked with lld, each target compiled in unity batches of 16 (a
# test program's sources that cannot share a batch are listed in
# cmake/TRVUnity.cmake).
# Sourced by main.sh and by test.sh, which builds and tests the same
# configuration, so the two cannot drift apart.
#
# A batch names its sources by their path in the tree (cmake/TRVUnity.cmake)
# and __FILE__ is made relative to the checkout, so that the objects are
# alike in every clone (and come from the compiler cache in a fresh one).
trv_checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
release_cmake_args=(
  -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  "-DCMAKE_C_FLAGS=-fmacro-prefix-map=$trv_checkout/=" "-DCMAKE_CXX_FLAGS=-fmacro-prefix-map=$trv_checkout/="
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
  -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
  -DTRV_WERROR=ON
)
# The tests' build of it (CI): the same, with line tables only for debug
# information (-g1), which nobody reads there. gcc's generated code does not
# depend on the debug level; only the size of the debug sections does. The
# test and benchmark programs' own sources compile at -O0 without debug
# information: less than two thirds of the CPU time of -O1, while every
# library and program compiles with the main job's command line. (An inline
# function of a library header that a test source also compiles may be
# linked from the test's copy; the libraries' own sources are compiled as
# shipped.) Their sources, whose helpers often share names, compile in
# batches of 8, reading one precompiled GoogleTest/gmock header
# (TRV_TEST_PCH, cmake/TRVHelpers.cmake). Time benchmarks in a build of
# release_cmake_args, not of this.
release_test_cmake_args=(
  "${release_cmake_args[@]}" -DTRV_TEST_UNITY_BATCH=8 -DTRV_TEST_PCH=ON
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DTRV_TEST_SOURCE_OPTIONS=-O0;-g0"
)
