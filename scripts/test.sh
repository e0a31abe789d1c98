#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, so the libFuzzer targets build too),
# and runs every test; then builds the configuration the main job ships
# (gcc, -O2) and the threaded tests (label "tsan") under ThreadSanitizer, and
# runs every test of the first and the threaded ones of the second, with the
# short bounded fuzz runs of the first build and the static analysis of its
# sources beside them.
# Ends with a table of what each step cost (docs/ci-cost.md).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TRV_JOBS:-$(nproc)}
# Tests at once (TRV_TEST_JOBS): one more than cores, unless set: many of
# them wait on schedulers and sockets part of the time. The gcc and
# ThreadSanitizer passes run one more again (TRV_WAITING_TEST_JOBS): two of
# the gcc pass's slots hold the installed suite and the cancel routes (a
# slow printer) for most of the pass, and most of the threaded tests wait on
# timers; the ASan+UBSan pass keeps both cores busy with one more already
# (docs/ci-cost.md).
test_jobs=${TRV_TEST_JOBS:-$((jobs + 1))}
waiting_test_jobs=${TRV_WAITING_TEST_JOBS:-$((test_jobs + 1))}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths relative to the checkout, so that every clone of the tree (CI builds
# a fresh one each time) shares the compiler cache. No compile definition
# holds the checkout's path either (tests get it at run time, from ctest).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# A compilation the cache does not hold is compiled at once and stored under
# its sources' and headers' hashes, which the compiler's own dependency list
# (-MD) names (depend mode): without it, each such compilation runs the
# preprocessor first, for a second kind of key that a fresh clone never
# needs (it hits by the sources' hashes, as above): a twentieth to a tenth
# of a cold build (docs/ci-cost.md).
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}

# --- the closing table ------------------------------------------------------
step_names=()
step_seconds=()
step_cpu=()
step_started=0
# CPU seconds of everything this script started and waited for: beside the
# minutes, what a step costs on a machine that other work shares.
# (`times` in this shell, not in a subshell, which would count none of them.)
times_file=$(mktemp)
cpu_of() {
  awk 'NR == 2 { n = 0; for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] } printf "%d", n }' "$1"
}
cpu_seconds() {
  times > "$times_file"
  cpu_now=$(cpu_of "$times_file")
}
ccache_counts() {
  ccache --print-stats 2>/dev/null |
    awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hit += $2 }
         $1 == "cache_miss" { miss = $2 } END { print hit + 0, miss + 0 }'
}
read -r hits_before misses_before < <(ccache_counts)
run_started=$(date +%s)
begin() { step_started=$(date +%s); cpu_seconds; step_cpu_started=$cpu_now; current_step=$1; }
# A test pass that fails does not stop the run: the later passes still run
# (each finds its own faults), and the run fails at its end.
failed=()
check() {
  if ! "$@"; then
    failed+=("$current_step")
    current_step="$current_step (FAILED)"
  fi
}
end() {
  step_names+=("$current_step")
  step_seconds+=($(($(date +%s) - step_started)))
  cpu_seconds
  step_cpu+=($((cpu_now - step_cpu_started)))
  current_step=""
}
# A pass that runs beside the next ones (`beside NAME COMMAND...`, as many
# as wanted, then `beside_end`): in a process of its own, which keeps the
# pass's output, status, seconds and CPU seconds (`times` there counts what it
# waited for) in a folder; `beside_end` waits for each, prints its output
# whole and gives it its own row of the table, and a failure is that pass's.
# It is no child of this shell (started from a subshell that ends at once),
# so its CPU time lands in its own row, not in that of the pass during which
# it ends.
beside_folder=$(mktemp -d)
configure_folder=$(mktemp -d)
beside_names=()
beside_pids=()
beside_cpu=0
beside() {
  local folder="$beside_folder/${#beside_names[@]}"
  beside_names+=("$1")
  shift
  mkdir "$folder"
  (
    (
      started=$(date +%s)
      "$@" > "$folder/output" 2>&1 &
      child=$!
      trap 'kill "$child" 2>/dev/null' TERM
      status=0
      wait "$child" || status=$?
      times > "$folder/times"
      echo "$status $(($(date +%s) - started))" > "$folder/status.new"
      mv "$folder/status.new" "$folder/status"
    ) &
    echo $! > "$folder/pid"
  )
  beside_pids+=("$(cat "$folder/pid")")
}
beside_end() {
  local i folder name status seconds cpu
  for i in "${!beside_names[@]}"; do
    folder="$beside_folder/$i" name=${beside_names[$i]} status=1 seconds=0 cpu=0
    while [ ! -f "$folder/status" ] && kill -0 "${beside_pids[$i]}" 2>/dev/null; do
      sleep 1
    done
    beside_pids[$i]=""
    cat "$folder/output"
    if [ -f "$folder/status" ]; then
      read -r status seconds < "$folder/status"
      cpu=$(cpu_of "$folder/times")
    fi
    if [ "$status" -ne 0 ]; then
      failed+=("$name")
      name="$name (FAILED)"
    fi
    step_names+=("$name")
    step_seconds+=("$seconds")
    step_cpu+=("$cpu")
    beside_cpu=$((beside_cpu + cpu))
  done
  beside_names=()
  beside_pids=()
}
table() {
  local status=$? hits misses i total
  for i in "${!beside_pids[@]}"; do
    if [ -n "${beside_pids[$i]}" ]; then
      kill "${beside_pids[$i]}" 2>/dev/null
      echo "${beside_names[$i]}: stopped" >&2
    fi
  done
  cpu_seconds
  cpu_now=$((cpu_now + beside_cpu))
  rm -rf "$times_file" "$beside_folder" "$configure_folder"
  read -r hits misses < <(ccache_counts)
  hits=$((hits - hits_before)) misses=$((misses - misses_before))
  echo
  if [ $((hits + misses)) -gt 0 ]; then
    printf 'compiler cache: %d of %d compilations hit (%d.%d%%)\n' "$hits" $((hits + misses)) \
      $((hits * 100 / (hits + misses))) $((hits * 1000 / (hits + misses) % 10))
  else
    echo "compiler cache: no compilations"
  fi
  printf '%-44s %8s %12s\n' "step ($jobs jobs, $test_jobs/$waiting_test_jobs tests at once)" minutes "CPU minutes"
  for i in "${!step_names[@]}"; do
    printf '%-44s %8s %12s\n' "${step_names[$i]}" "$(minutes "${step_seconds[$i]}")" "$(minutes "${step_cpu[$i]}")"
  done
  if [ -n "${current_step:-}" ]; then
    printf '%-44s %8s %12s\n' "$current_step (FAILED)" "$(minutes $(($(date +%s) - step_started)))" \
      "$(minutes $((cpu_now - step_cpu_started)))"
  fi
  total=$(($(date +%s) - run_started))
  printf '%-44s %8s %12s\n' total "$(minutes "$total")" "$(minutes "$cpu_now")"
  if [ ${#failed[@]} -gt 0 ]; then
    printf 'failed: %s\n' "${failed[@]}"
    status=1
  fi
  exit $status
}
minutes() { printf '%d.%d' $(($1 / 60)) $(($1 % 60 * 10 / 60)); }
trap table EXIT
trap 'exit 143' TERM INT

# No compile definition may name the checkout: such an object differs in
# every clone and never comes from the cache. Checked on each build's
# compile commands right after it is configured; a finding fails the run at
# its end.
compiled_paths() {
  python3 "$root/scripts/check-compiled-paths.py" "$1"
}
# `configuring NAME COMMAND...` runs a build's configuration in the
# background, its output and status kept; after `wait`, `configured NAME
# [quietly]` prints its output (quietly: only if it failed) and returns its
# status.
configuring() {
  local name=$1
  shift
  (
    status=0
    "$@" > "$configure_folder/$name.log" 2>&1 || status=$?
    echo "$status" > "$configure_folder/$name.status"
  ) &
}
configured() {
  local status
  status=$(cat "$configure_folder/$1.status" 2>/dev/null || echo 1)
  if [ "${2:-}" != quietly ] || [ "$status" -ne 0 ]; then
    cat "$configure_folder/$1.log"
  fi
  return "$status"
}

begin set-up
bash "$root/scripts/setup-deps.sh"
end

# Every tracked C and C++ file as clang-format writes it with the
# .clang-format nearest to it (scripts/format-tree.sh formats the same files).
begin "format check (clang-format)"
check bash "$root/scripts/format-tree.sh" --check
end

build=${TRV_TEST_BUILD_DIR:-$root/build/asan}
# The clang builds compile each target's sources in batches of
# TRV_UNITY_BATCH (unity build; cmake/TRVUnity.cmake lists the sources that
# compile alone): the headers a batch shares are read and instantiated once.
# The test programs' sources, whose helpers often share names, in batches of
# 8. 0 builds every source alone. The gcc build stays as the main job ships
# it, in the same batches.
unity_batch=${TRV_UNITY_BATCH:-16}
unity_args=()
if [ "$unity_batch" -gt 0 ]; then
  unity_args=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE="$unity_batch" -DTRV_TEST_UNITY_BATCH=8)
fi
# The scheduler tests' time limits, made for an idle machine of several
# cores, times this factor: on 2 cores two of them run beside other tests.
timeout_args=(-DTRV_SCHEDULER_TEST_TIMEOUT_FACTOR="${TRV_SCHEDULER_TEST_TIMEOUT_FACTOR:-3}")
# The clang builds link with lld (a third less CPU time than the default
# linker). Line tables are all the debug information the sanitizers'
# reports read (file, line and function of every frame). The targets that
# link Qt Widgets read one precompiled Qt header (TRV_QT_PCH,
# cmake/TRVQtPch.cmake), as the test programs read GoogleTest's, and the other
# libraries and programs one of the commonest standard headers (TRV_STD_PCH,
# cmake/TRVStdPch.cmake). __FILE__ is given
# relative to the checkout (a unity batch names its sources so too,
# cmake/TRVUnity.cmake): an object whose code names __FILE__ (each test's
# assertions) would otherwise differ in every clone.
clang_alone_args=(-G Ninja -DCMAKE_BUILD_TYPE=Debug
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
            -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
            "-DCMAKE_C_FLAGS=-O1 -fmacro-prefix-map=$root/=" "-DCMAKE_CXX_FLAGS=-O1 -fmacro-prefix-map=$root/="
            -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only
            -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
            -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld -DTRV_WERROR=ON -DTRV_TEST_PCH=ON -DTRV_QT_PCH=ON -DTRV_STD_PCH=ON
            "${timeout_args[@]}")
clang_args=("${clang_alone_args[@]}" "${unity_args[@]}")

# Each fuzz target's run replays all its seeds (the check: every fault a
# long run found is a seed), then tries new inputs for the rest of
# TRV_FUZZ_SECONDS: one second still runs each target's mutation loop;
# finding new faults is the long runs' work, by hand.
fuzz_seconds=${TRV_FUZZ_SECONDS:-1}

# The shipped configuration (the main job's compiler and flags), with the
# tests and the benchmark programs: what the optimizer does to the code is
# tested as it ships, not only as the sanitizers see it: every library and
# program compiles in the main job's unity batches with its command line.
# The test programs that link Qt Widgets (the applications' window tests)
# are left out here (TRV_QT_TESTS=OFF; ctest lists them as disabled): the
# ASan+UBSan pass builds and runs them, and the ThreadSanitizer pass those
# of the label tsan.
# The test programs' own sources compile with clang here (TRV_TEST_CLANG,
# cmake/TRVTestCompiler.cmake: about half of gcc's CPU time), linked against
# the libraries as gcc compiled them; the benchmarks stay gcc's.
release_build=${TRV_RELEASE_TEST_BUILD_DIR:-$root/build/gcc-release}
source "$root/scripts/release-config.sh"

# The threaded tests once more under ThreadSanitizer: a second, small build
# of only the programs of the tests labelled "tsan", at -O0 (the flags
# after clang_args hold): every access is instrumented as the source has
# it, none kept in a register, and the build takes about 0.7 of its time at
# -O1, its tests about as long (docs/ci-cost.md).
tsan_build=${TRV_TSAN_BUILD_DIR:-$root/build/tsan}

# The builds' configurations, all at once, before the first build: each
# is a cmake run of about ten seconds on one core, which one after the other
# left the other core idle (docs/ci-cost.md). Their output is printed in
# the order of the builds; a configuration that fails ends the run, as a
# build does. The main job configures the gcc build without tests: a target
# that only exists with the tests must not break it (its output is printed
# only if it fails).
begin "configure (the builds, at once)"
# The benchmarks build in the gcc build only, where they are meant to run;
# no test runs them. The libraries carry the fuzzers' edge counters only
# (TRV_FUZZ_COVERAGE, docs/ci-cost.md): the short runs replay their seeds.
configuring asan cmake -S "$root" -B "$build" "${clang_args[@]}" \
  -DTRV_SANITIZE=ON -DTRV_BUILD_TESTS=ON -DTRV_BUILD_FUZZ=ON -DTRV_BUILD_BENCH=OFF \
  -DTRV_FUZZ_COVERAGE="${TRV_FUZZ_COVERAGE:-counters}" -DTRV_FUZZ_SECONDS="$fuzz_seconds"
configuring release cmake -S "$root" -B "$release_build" "${release_test_cmake_args[@]}" \
  -DTRV_BUILD_TESTS=ON -DTRV_BUILD_FUZZ=OFF -DTRV_BUILD_BENCH=ON -DTRV_QT_TESTS=OFF -DTRV_TEST_CLANG=ON "${timeout_args[@]}"
configuring release-main cmake -S "$root" -B "$release_build-main" "${release_cmake_args[@]}" -DTRV_BUILD_TESTS=OFF
configuring tsan cmake -S "$root" -B "$tsan_build" "${clang_args[@]}" -DTRV_TSAN=ON -DTRV_BUILD_TESTS=ON \
  "-DCMAKE_C_FLAGS=-O0 -fmacro-prefix-map=$root/=" "-DCMAKE_CXX_FLAGS=-O0 -fmacro-prefix-map=$root/="
wait
configured asan
configured release
check configured release-main quietly
configured tsan
check compiled_paths "$build"
check compiled_paths "$release_build"
# Each test of the label is a program of its own name (trv_add_test), or
# PROGRAM.Suite.Case: a case of that program run apart (trv_add_test APART).
mapfile -t tsan_targets < <(ctest --test-dir "$tsan_build" -L tsan --show-only=json-v1 |
  python3 -c 'import json, sys
print("\n".join(sorted({t["name"].split(".")[0] for t in json.load(sys.stdin)["tests"]})))')
if [ ${#tsan_targets[@]} -eq 0 ]; then
  echo "no test carries the label tsan" >&2
  exit 1
fi
for target in "${tsan_targets[@]}"; do
  if ! ninja -C "$tsan_build" -t query "$target" >/dev/null 2>&1; then
    echo "the program $target of a test of the label tsan is no target of the build" >&2
    exit 1
  fi
done
end

begin "ASan+UBSan build (tests, fuzz)"
cmake --build "$build" -j "$jobs"
end

# Every source compiles alone, not only inside its unity batch: the
# libraries' and programs' sources that a batch can hide a missing include in
# (all but each batch's first), for their syntax only, from this build's
# batches and command lines, those of one command line parsed by one
# compiler process (scripts/check-compiles-alone.py). The test programs'
# sources as well by hand: `check-compiles-alone.py build/asan`.
# TRV_COMPILES_ALONE=0 skips it (about two minutes on two cold cores,
# docs/ci-cost.md).
if [ "$unity_batch" -gt 0 ] && [ "${TRV_COMPILES_ALONE:-1}" = 1 ]; then
  begin "compiles-alone check (syntax only)"
  check python3 "$root/scripts/check-compiles-alone.py" --no-tests "$build" "$jobs"
  end
fi

# The slow tests start first: ctest orders by the costs in the pass's own
# file of .ci/ (each test's seconds in that pass of an earlier run: the
# gcc pass's longest tests run there only, and a test costs each build
# differently; docs/ci-cost.md says how to refresh them).
#   costs BUILD_DIR FILE
costs() {
  mkdir -p "$1/Testing/Temporary"
  cp "$root/.ci/$2" "$1/Testing/Temporary/CTestCostData.txt"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
begin "ASan+UBSan tests"
costs "$build" test-costs.txt
check ctest --test-dir "$build" --output-on-failure -j "$test_jobs" -LE '^(fuzz|release)$'
end

begin "gcc release build (tests, bench)"
cmake --build "$release_build" -j "$jobs"
end

begin "ThreadSanitizer build (label tsan)"
cmake --build "$tsan_build" -j "$jobs" --target "${tsan_targets[@]}"
end

# The fuzz runs of the ASan+UBSan build (each target's seeds, then new inputs
# for TRV_FUZZ_SECONDS), run beside the gcc release tests and then the
# ThreadSanitizer tests: those two passes mostly wait (schedulers, sockets,
# the daemon's idle end: about one core of two busy), the fuzz runs keep a
# core busy and share no port, folder or program with them. The gcc and
# ThreadSanitizer tests run one after the other: they run the same programs
# (fixed UDP ports, the daemon's folder under /run). Their own row each in
# the table (docs/ci-cost.md).
beside "fuzz runs (beside the two passes above)" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -L fuzz
# Static analysis (cppcheck) of the libraries', programs' and tools' sources,
# each with its unity batch's include folders and definitions in the
# ASan+UBSan build (scripts/static-analysis.py, the target static_analysis):
# about a CPU minute and a half, one process, beside the same two passes
# (docs/ci-cost.md).
beside "static analysis (cppcheck, beside them)" \
  python3 "$root/scripts/static-analysis.py" "$build" 1
# Every test but the label prints (label e2e), which run under the
# sanitizers above: here they cost more than all the unit tests together
# (measured: 7.4 CPU minutes against 5.2). The optimised job program still
# prints the label through the rasterizer here (driver_rasterjob_print_runs),
# and the other scheduler tests still run. The tests of label "release"
# (the print routes' tables) run here only.
begin "gcc release tests"
costs "$release_build" test-costs-release.txt
check ctest --test-dir "$release_build" --output-on-failure -j "$waiting_test_jobs" -LE e2e
end
begin "ThreadSanitizer tests"
costs "$tsan_build" test-costs-tsan.txt
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
check ctest --test-dir "$tsan_build" --output-on-failure -j "$waiting_test_jobs" -L tsan
end
beside_end
