# The configuration the main job ships: gcc, RelWithDebInfo (-O2 -g), with
# ccache. Sourced by main.sh and by test.sh, which builds and tests the same
# configuration, so the two cannot drift apart.
release_cmake_args=(
  -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  -DTRV_WERROR=ON
)
