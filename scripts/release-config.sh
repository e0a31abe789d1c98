# The configuration the main job ships: gcc, RelWithDebInfo (-O2 -g), with
# ccache, linked with lld. Sourced by main.sh and by test.sh, which builds and
# tests the same configuration, so the two cannot drift apart.
release_cmake_args=(
  -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
  -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld
  -DTRV_WERROR=ON
)
# The tests' build of it: the same, with line tables only for debug
# information (-g1), which nobody reads there. gcc's generated code does not
# depend on the debug level; only the size of the debug sections does.
release_test_cmake_args=(
  "${release_cmake_args[@]}"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
)
