#!/usr/bin/env bash
# A benchmark program's smoke run (the tests' label "bench"): every
# benchmark in it once, with one iteration and one round
# (TRV_BENCH_SMOKE=1, TRV_BENCH_ROUNDS=1), its figures thrown away. Fails
# when the program fails, runs no benchmark, or a benchmark reports an
# error (Google Benchmark then still exits with 0), so that a benchmark
# that no longer runs is seen. Figures are taken by hand, never here.
#   smoke.sh [WRAPPER ...] -- PROGRAM [ARG ...]
# WRAPPER, when given, runs the program (a script that sets up what the
# benchmark runs beside).
set -euo pipefail
wrapper=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  wrapper+=("$1")
  shift
done
[ $# -gt 1 ] || { echo "usage: smoke.sh [WRAPPER ...] -- PROGRAM [ARG ...]" >&2; exit 2; }
shift
# In a network namespace of its own when root (benchmarks that serve on
# fixed ports or sweep loopback addresses stay out of the tests' way).
if [ "$(id -u)" -eq 0 ] && [ -z "${TRV_BENCH_SMOKE_NS:-}" ]; then
  TRV_BENCH_SMOKE_NS=1 exec unshare -n -- bash -c 'ip link set lo up && exec "$@"' bash "$0" "${wrapper[@]}" -- "$@"
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
export TRV_BENCH_SMOKE=1 TRV_BENCH_ROUNDS=1
status=0
"${wrapper[@]}" "$@" --benchmark_min_time=0 --benchmark_out_format=json --benchmark_out="$out" || status=$?
if [ "$status" -ne 0 ]; then
  echo "smoke: $(basename "$1") exited with $status" >&2
  exit 1
fi
python3 - "$out" "$(basename "$1")" <<'EOF'
import json, sys
try:
    runs = json.load(open(sys.argv[1])).get("benchmarks", [])
except ValueError as e:
    sys.exit(f"smoke: {sys.argv[2]}: no report ({e})")
failed = [f"{b['name']}: {b.get('error_message', '')}" for b in runs if b.get("error_occurred")]
if not runs:
    sys.exit(f"smoke: {sys.argv[2]} ran no benchmark")
if failed:
    sys.exit(f"smoke: {sys.argv[2]}: " + "; ".join(failed))
print(f"smoke: {sys.argv[2]}: {len(runs)} benchmarks ran")
EOF
