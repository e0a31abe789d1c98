#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, so the libFuzzer targets build too),
# and runs every test, the short bounded fuzz runs included; then builds the
# configuration the main job ships (gcc, -O2) and runs every test there too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup-deps.sh"

build=${TRV_TEST_BUILD_DIR:-$root/build/asan}
jobs=${TRV_JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths relative to the checkout, so that every clone of the tree (CI builds
# a fresh one each time) shares the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# The clang builds link with lld: the ~130 test, fuzz and benchmark programs
# link with a third less CPU time than with the default linker, and with a
# warm compiler cache linking is over a third of the build. The programs and
# what they test are the same.
clang_link=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
            -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_CXX_FLAGS="-O1 -g" "${clang_link[@]}" \
  -DTRV_SANITIZE=ON -DTRV_BUILD_TESTS=ON -DTRV_BUILD_FUZZ=ON -DTRV_BUILD_BENCH=ON -DTRV_WERROR=ON
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The shipped configuration (the main job's compiler and flags), with the
# tests and the benchmark programs: what the optimizer does to the code is
# tested as it ships, not only as the sanitizers see it.
release_build=${TRV_RELEASE_TEST_BUILD_DIR:-$root/build/gcc-release}
source "$root/scripts/release-config.sh"
cmake -S "$root" -B "$release_build" "${release_cmake_args[@]}" \
  -DTRV_BUILD_TESTS=ON -DTRV_BUILD_FUZZ=OFF -DTRV_BUILD_BENCH=ON
cmake --build "$release_build" -j "$jobs"
ctest --test-dir "$release_build" --output-on-failure -j "$jobs"

# The thread tests once more under ThreadSanitizer: a second, small build of
# only the programs labelled "tsan".
tsan_build=${TRV_TSAN_BUILD_DIR:-$root/build/tsan}
tsan_targets=(foundation_AMutex_test foundation_ACondition_test foundation_AThread_test foundation_AThreadController_test
              driver_io_IOInterfaceDirect_test driver_io_IOInterfaceBuffered_test driver_io_DataChannels_test
              driver_io_PlugInChannel_test driver_frontend_tests driver_render_CommandSender_test
              driver_render_RenderCancel_test driver_printerstatus_StatusReporter_test
              corefoundation_runloop_tests devicemodel_core_threads_tests)
cmake -S "$root" -B "$tsan_build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_CXX_FLAGS="-O1 -g" "${clang_link[@]}" \
  -DTRV_TSAN=ON -DTRV_BUILD_TESTS=ON -DTRV_WERROR=ON
cmake --build "$tsan_build" -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
  ctest --test-dir "$tsan_build" --output-on-failure -j "$jobs" -L tsan
