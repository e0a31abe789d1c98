#!/usr/bin/env bash
# Runs inside private-cupsd.sh: installs the driver as the install rule
# puts it (staged under the scheduler's folder, its driver link in the
# private ServerBin), then the scheduler lists the model, makes a queue of it
# and cupstestppd checks the PPD the queue got.
#   driver-interface-test.sh BUILD_TREE
set -u
build=$1
root=$TRV_CUPSD_ROOT
stage=$root/stage
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

serverbin=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^TRV_CUPS_SERVERBIN:PATH=//p')
DESTDIR=$stage cmake --install "$build" --component platterline-driver >/dev/null || { echo "FAIL: install"; exit 1; }
link=$stage$serverbin/driver/QVPlatterline
program=$stage$(readlink "$link")
[ -x "$program" ] || { echo "FAIL: the driver link does not name the installed program"; exit 1; }
[ -L "$stage$serverbin/filter/Platterline" ] || fail "no filter link"
# The scheduler's own ServerBin gets the link, to a copy of the staged
# bundle whose folder names the vendor as the installed one does (the
# program takes the vendor folder of the PPD's paths from its own path:
# /opt/Printers/<vendor>/cups/Platterline.driver).
bundle=${program%/Contents/MacOS/*}
vendor=$(basename "$(dirname "$(dirname "$bundle")")")
mkdir -p "$root/$vendor/cups"
cp -a "$bundle" "$root/$vendor/cups/"
install -d -o root -g root -m 0755 "$root/lib/driver"
ln -s "$root/$vendor/cups/$(basename "$bundle")/Contents/MacOS/$(basename "$program")" "$root/lib/driver/QVPlatterline"
# The scheduler asks its driver daemon for the models and PPDs.
ln -sf "$(cups-config --serverbin)/daemon/cups-driverd" "$root/lib/daemon/cups-driverd"

uri=QVPlatterline://Varnholt_Quenby
lpinfo -m >"$root/models" 2>&1 || fail "lpinfo -m: $(cat "$root/models")"
grep -q "^$uri " "$root/models" || fail "lpinfo -m does not list $uri: $(grep -i platter "$root/models")"

lpadmin -p platter -E -v file:///dev/null -m "$uri" || fail "lpadmin -m $uri"
installed=$root/etc/ppd/platter.ppd
[ -f "$installed" ] || { echo "FAIL: no queue PPD"; exit 1; }
SOFTWARE=CUPS/$(cups-config --version) "$root/lib/driver/QVPlatterline" cat "$uri" >"$root/cat.ppd" 2>/dev/null || fail "cat"
# The scheduler sets the default page size from its locale; the rest is
# what cat prints.
strip() { grep -v '^\*Default\(PageSize\|PageRegion\|ImageableArea\|PaperDimension\):' "$1"; }
diff <(strip "$root/cat.ppd") <(strip "$installed") >"$root/ppd.diff" || fail "queue PPD differs: $(head -20 "$root/ppd.diff")"

cupstestppd -R "$stage" "$installed" >"$root/cupstestppd.txt" 2>&1 || fail "cupstestppd: $(cat "$root/cupstestppd.txt")"
lpadmin -x platter

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
