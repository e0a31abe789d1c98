#!/usr/bin/env bash
# The main job: builds the suite and shows what the shipped disc-printer
# bundle holds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup-deps.sh"

build=${TRV_MAIN_BUILD_DIR:-$root/build/release}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths relative to the checkout, so that every clone of the tree (CI builds
# a fresh one each time) shares the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
source "$root/scripts/release-config.sh"
cmake -S "$root" -B "$build" "${release_cmake_args[@]}" -DTRV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# The bundle as the build assembled it from data/.
bundle="$build/Platterline.bundle"
xmldata="$bundle/Contents/Resources/XMLData"
model="Varnholt Quenby"
echo "== Driver bundle: $bundle"
echo "== Info.plist"
"$build/tools/trv-plist" "$bundle/Contents/Info.plist"
echo "== Printer information for \"$model\""
"$build/tools/trv-printerinfo" "$xmldata" "$model"
echo "== Job settings of \"$model\", loaded from the cache file the build generated"
"$build/tools/trv-jobsettings" "$xmldata/Settings/Varnholt_Quenby.jtz" "$model"
echo "== PPD of \"$model\" as the driver's CUPS interface prints it (CUPS 2.4, installed under /opt/Printers/Varnholt)"
SOFTWARE=CUPS/2.4.2 TRV_VENDOR_NAME=Varnholt "$build/tools/trv-ppd" "$bundle" Varnholt_Quenby
