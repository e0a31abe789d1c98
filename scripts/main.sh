#!/usr/bin/env bash
# The main job: installs what the build needs, builds the release, then
# prints the sample label through a private cupsd of its own (port 8690,
# everything under one temporary folder, the system's scheduler untouched)
# with the driver installed into it, and writes the decoded picture of the
# printed disc and a summary into build/release/main-job/.
#
# The print needs root (cupsd runs filters as user lp and accepts only
# root-owned programs; the staged install is mounted over /opt in a mount
# namespace of its own). Run by another user, the job builds as that user,
# then runs the print through sudo.
#   bash scripts/main.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$(date +%s)
# A scheduler that was running before is left alone.
TRV_SETUP_KEEP_SYSTEM_CUPSD=1 bash "$root/scripts/setup-deps.sh"

build=${TRV_MAIN_BUILD_DIR:-$root/build/release}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths relative to the checkout, so that every clone of the tree (CI builds
# a fresh one each time) shares the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
source "$root/scripts/release-config.sh"
out=$build/main-job
mkdir -p "$out"
echo "== Building the release in $build (log: $out/build.log)"
if ! { cmake -S "$root" -B "$build" "${release_cmake_args[@]}" -DTRV_BUILD_TESTS=OFF &&
       cmake --build "$build" -j "${TRV_JOBS:-$(nproc)}"; } > "$out/build.log" 2>&1; then
  tail -30 "$out/build.log" >&2
  echo "main: the build failed (log: $out/build.log)" >&2
  exit 1
fi
# The recording backend stands for the printer's connection: it keeps what
# the driver sends in a file. It is a test program of the tree, so the
# release build (without tests) leaves it out; it needs only libcups.
backend=$out/trvtest
read -ra cups_libs <<< "$(cups-config --libs)"
c++ -O2 -o "$backend" "$root/testsupport/backend/IOTestBackend.cpp" "${cups_libs[@]}"

# What the bundle holds, for a closer look: its keys, the disc printer's
# information and job settings (from the cache file the build generated) and
# the PPD the driver's CUPS interface gives a scheduler of CUPS 2.4.
bundle=$build/Platterline.bundle
xmldata=$bundle/Contents/Resources/XMLData
{
  echo "== Info.plist of $bundle"
  "$build/tools/trv-plist" "$bundle/Contents/Info.plist"
  echo "== Printer information for \"Varnholt Quenby\""
  "$build/tools/trv-printerinfo" "$xmldata" "Varnholt Quenby"
  echo "== Job settings of \"Varnholt Quenby\" from the cache file"
  "$build/tools/trv-jobsettings" "$xmldata/Settings/Varnholt_Quenby.jtz" "Varnholt Quenby"
} > "$out/bundle.txt"
SOFTWARE=CUPS/2.4.2 TRV_VENDOR_NAME=Varnholt "$build/tools/trv-ppd" "$bundle" Varnholt_Quenby > "$out/disc.ppd"

# The printer is the recording backend: through CUPS' side channel it
# answers as a disc printer's connection does (its device ID names the
# serial number, which picks the printer's flow file).
print=(unshare -m --propagation private
       "$root/testsupport/cupsd/private-cupsd.sh" --port 8690
       --filter "$bundle/Contents/MacOS/Platterline" --ppd "$out/disc.ppd"
       -- "$root/scripts/print-label.sh" "$build" "$backend" "$build/tools/trv-pcl"
       "$root/data/samples/disc-label.pdf" "$out")
# (cupsd 2.4 warns at each queue made from a PPD that printer drivers are
# deprecated: the warning is left out.)
quiet() { "$@" 2> >(grep -v "drivers are deprecated" >&2); }
if [ "$(id -u)" -eq 0 ]; then
  quiet "${print[@]}"
elif command -v sudo > /dev/null; then
  echo "== The private scheduler needs root: printing through sudo"
  rc=0
  quiet sudo "${print[@]}" || rc=$?
  sudo chown -R "$(id -u):$(id -g)" "$out"
  [ "$rc" -eq 0 ] || exit "$rc"
else
  echo "main: printing through a private cupsd needs root (or sudo); the build is done" >&2
  exit 1
fi
echo "time:         $(($(date +%s) - started)) s for the whole main job"
echo "picture:      $out/disc-page1-plane1.png (the printed disc: the colour plane)"
echo "more:         $out (the stream, its listing, the job's log, bundle.txt)"
