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
label="$build/label"
mkdir -p "$label"
SOFTWARE=CUPS/2.4.2 TRV_VENDOR_NAME=Varnholt "$build/tools/trv-ppd" "$bundle" Varnholt_Quenby | tee "$label/disc.ppd"

# The sample label through the system's pdftoraster with that PPD, then the
# driver's page pipeline (raster page, disc clipper, data source, renderer,
# command sender) into the printer's stream, decoded back into pictures.
pdftoraster=$(cups-config --serverbin)/filter/pdftoraster
echo "== The sample label through pdftoraster and the driver's page pipeline"
PPD="$label/disc.ppd" "$pdftoraster" 1 "${USER:-user}" label 1 "" "$root/data/samples/disc-label.pdf" \
  > "$label/label.ras" 2> "$label/pdftoraster.log"
"$build/tools/trv-raster" --render "$label/label.stream" "$label/label.ras" > "$label/render.txt"
rm -f "$label"/label-page*.png
"$build/tools/trv-pcl" --png "$label/label" "$label/label.stream" > "$label/stream.txt"
echo "raster: $(stat -c %s "$label/label.ras") bytes; stream: $(stat -c %s "$label/label.stream") bytes," \
     "$(wc -l < "$label/stream.txt") commands listed"
echo "pictures of the printed disc:"
ls -1 "$label"/label-page*.png
