#!/usr/bin/env bash
# Runs inside private-cupsd.sh: installs the driver as the install rule
# puts it (staged under the scheduler's folder, its driver link in the
# private ServerBin), then the scheduler lists the model, makes a queue of it
# and cupstestppd checks the PPD the queue got.
#   driver-interface-test.sh BUILD_TREE
set -u
build=$1
root=$TRV_CUPSD_ROOT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=install-driver.sh
source "$(dirname "$0")/install-driver.sh"
[ -L "$stage$serverbin/filter/Platterline" ] || fail "no filter link"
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
