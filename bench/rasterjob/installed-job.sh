#!/usr/bin/env bash
# Runs a measurement of the whole job (print-job.sh, pipe-holds.sh) on the
# driver as the package installs it: the build's install (component
# platterline-driver) is staged in a temporary folder whose /opt stands over
# the system's in a mount namespace of this run's own, so the queue's PPD
# finds its colour profiles under /opt/Printers as a user's job does, and
# the installed start program is the job. SCRIPT runs beside a private
# cupsd on TRV_BENCH_PORT (default 8705) serving the shipped model's PPD,
# with the job's program as its first argument:
#   installed-job.sh BUILD SCRIPT ARG ...
# e.g. installed-job.sh build/release bench/rasterjob/print-job.sh \
#        build/release/bench/job_meter data/samples/disc-label.pdf
# Needs root (the mount namespace, cupsd).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
if [ $# -lt 2 ]; then
  echo "usage: installed-job.sh BUILD SCRIPT [ARG ...]" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "installed-job: needs root (a mount namespace and a private cupsd)" >&2
  exit 2
fi
if [ -z "${TRV_INSTALLED_JOB_STAGE:-}" ]; then
  TRV_INSTALLED_JOB_STAGE=1 exec unshare -m --propagation private -- "$0" "$@"
fi
build=$(cd "$1" && pwd)
script=$2
shift 2
stage=$(mktemp -d /tmp/trv-installed-job.XXXXXX)
trap 'umount /opt 2>/dev/null || true; rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --component platterline-driver > /dev/null
bundle=$(sed -n 's/^TRV_INSTALLED_BUNDLE:INTERNAL=//p' "$build/CMakeCache.txt")
job=$bundle/Contents/MacOS/Platterline
[ -x "$stage$job" ] || { echo "installed-job: the install has no $job" >&2; exit 1; }
mount --bind "$stage/opt" /opt
"$source_dir/testsupport/cupsd/private-cupsd.sh" --port "${TRV_BENCH_PORT:-8705}" --filter "$job" \
  --ppd "$source_dir/tools/trv-ppd/varnholt-quenby.ppd" -- "$script" "$job" "$@" \
  2> >(grep -v "drivers are deprecated" >&2)
