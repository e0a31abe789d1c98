#!/usr/bin/env bash
# Measures what CI costs: `.ci/run` in a fresh clone of the checked-out
# commit on two cores with an empty compiler cache (cold), then again in a
# second fresh clone at another path with the cache the first run filled
# (warm). Each run prints its closing table; both end up in the work folder
# (cold.log, warm.log). Packages must be installed already.
#
#   scripts/ci-measure.sh [WORK_FOLDER]
#   TRV_CI_CPUS=0,1 (the cores the runs may use), TRV_JOBS=2,
#   TRV_CI_RUNS="cold warm" (the runs to make, in order: "cold" alone
#   measures the empty cache only)
#
# As root, each run gets a private network namespace (the scheduler tests'
# fixed ports then meet no other build's); otherwise it runs as CI does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d /tmp/trv-ci-measure.XXXXXX)}
cpus=${TRV_CI_CPUS:-0,1}
commit=$(git -C "$root" rev-parse HEAD)
mkdir -p "$work/ccache"
# The scheduler tests run their filters as user lp, which reads the clone's
# test files: mktemp's folder is the owner's alone.
chmod 755 "$work"

isolated=()
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
  isolated=(unshare -n -- sh -c 'ip link set lo up && exec "$@"' sh)
fi

for run in ${TRV_CI_RUNS:-cold warm}; do
  rm -rf "${work:?}/$run"
  git clone -q "$root" "$work/$run"
  git -C "$work/$run" checkout -q "$commit"
  echo "$run run of $commit in $work/$run (cores $cpus), log in $work/$run.log"
  # The machine's load each minute: work on the other cores slows these
  # (shared caches and memory), so figures of runs at different loads
  # compare badly.
  (while sleep 60; do echo "$(date -u +%H:%M) $(cut -d ' ' -f 1 /proc/loadavg)"; done) > "$work/$run.load" &
  sampler=$!
  status=0
  (cd "$work/$run" && "${isolated[@]}" taskset -c "$cpus" \
     env TRV_JOBS="${TRV_JOBS:-2}" CCACHE_DIR="$work/ccache" CI=true bash .ci/run) > "$work/$run.log" 2>&1 || status=$?
  kill "$sampler"
  sed -n '/^compiler cache:/,$p' "$work/$run.log"
  sort -n -k 2 "$work/$run.load" | awk 'NR == 1 { low = $2 } { high = $2; n++; sum += $2 }
    END { if (n) printf "load of the machine (1-minute average, each minute): %s to %s, mean %.1f\n", low, high, sum / n }'
  if [ $status -ne 0 ]; then
    echo "$run run failed ($status): see $work/$run.log" >&2
    exit $status
  fi
done
