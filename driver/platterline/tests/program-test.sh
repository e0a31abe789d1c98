#!/bin/sh
# The driver program as CUPS starts it: inherited descriptors, the driver
# interface's listing and PPDs under old and new CUPS versions.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Descriptor 5 is closed and reported first; 3 and 4 are left alone.
SOFTWARE=CUPS/2.4.7 "$program" list 3</dev/null 4</dev/null 5</dev/null >"$work/out" 2>"$work/err"
head -n 1 "$work/err" | grep -qx 'DEBUG: fd 5 was open' || fail "fd 5 not reported: $(cat "$work/err")"
grep -q 'fd [34] was' "$work/err" && fail "descriptor 3 or 4 closed"

# From CUPS 1.2 on: one line per name, every language in one field.
SOFTWARE=CUPS/2.4.7 "$program" list >"$work/list" 2>"$work/err" || fail "list exited non-zero"
# Each entry carries the printer's IEEE 1284 device ID, by which a desktop
# matches a printer to it.
id='"MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;"'
grep -qx '"QVPlatterline://Varnholt_Quenby" en "QV" "[^"]*" '"$id" "$work/list" || fail "list: $(cat "$work/list")"
# Before: one line per language, its URI ending in the language.
SOFTWARE=CUPS/1.1.23 "$program" list >"$work/list11" 2>"$work/err" || fail "1.1 list exited non-zero"
grep -qx '"QVPlatterline://Varnholt_Quenby/en" en "QV" "[^"]*" '"$id" "$work/list11" || fail "1.1 list: $(cat "$work/list11")"
[ "$(wc -l <"$work/list")" -eq "$(wc -l <"$work/list11")" ] || fail "1.1 list has not one line per language"

# cat prints the PPD; cat_all frames it per language only before CUPS 1.2.
SOFTWARE=CUPS/2.4.7 "$program" cat QVPlatterline://Varnholt_Quenby >"$work/ppd" 2>"$work/err" || fail "cat: $(cat "$work/err")"
head -n 1 "$work/ppd" | grep -q '^\*PPD-Adobe:' || fail "cat printed no PPD"
SOFTWARE=CUPS/2.4.7 "$program" cat_all QVPlatterline://Varnholt_Quenby >"$work/ppdall" 2>/dev/null || fail "cat_all"
cmp -s "$work/ppd" "$work/ppdall" || fail "cat_all under CUPS 2.4 differs from cat"
SOFTWARE=CUPS/1.1.23 "$program" cat_all QVPlatterline://Varnholt_Quenby/en >"$work/framed" 2>"$work/err" || fail "1.1 cat_all"
head -n 1 "$work/framed" | grep -qx '\*%START_PPD Varnholt_Quenby en' || fail "no START_PPD framing"
tail -n 1 "$work/framed" | grep -qx '\*%END_PPD' || fail "no END_PPD framing"

# A scheme differing in case, an unknown model.
SOFTWARE=CUPS/2.4.7 "$program" cat qvplatterline://Varnholt_Quenby >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "wrong scheme did not exit 1"
grep -qx 'ERROR: \[Platterline\] Wrong driver name' "$work/err" || fail "wrong scheme: $(cat "$work/err")"
[ -s "$work/out" ] && fail "wrong scheme wrote output"
SOFTWARE=CUPS/2.4.7 "$program" cat QVPlatterline://No_Such_Model >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "unknown model did not exit 1"
grep -qx 'ERROR: \[Platterline\] Cannot create IPPDPrinterInfo for No_Such_Model' "$work/err" || fail "unknown model: $(cat "$work/err")"

# Auto-setup of a queue whose PPD is gzip-compressed regenerates what cat
# prints for the CUPS version the PPD was made for; an unreadable PPD gives 1
# and no output.
gzip -c "$work/ppd" >"$work/queue.ppd.gz"
env -u SOFTWARE "$program" file:///dev/null "$work/queue.ppd.gz" >"$work/auto" 2>/dev/null || fail "auto-setup exited non-zero"
cmp -s "$work/ppd" "$work/auto" || fail "auto-setup differs from cat: $(diff "$work/ppd" "$work/auto" | head -5)"
"$program" file:///dev/null "$work/missing.ppd" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "auto-setup of a missing PPD did not exit 1"
[ -s "$work/out" ] && fail "auto-setup of a missing PPD wrote output"
grep -qx "ERROR: \[Platterline\] Unable to open PPD file \"$work/missing.ppd\": Unable to open PPD file on line 0" \
  "$work/err" || fail "auto-setup of a missing PPD: $(cat "$work/err")"
printf '*PPD-Adobe: "4.3"\n*TRVProductName: "No_Such_Model"\n' >"$work/unknown.ppd"
"$program" file:///dev/null "$work/unknown.ppd" >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "auto-setup of an unknown model did not exit 1"
[ -s "$work/out" ] && fail "auto-setup of an unknown model wrote output"
grep -qx 'ERROR: \[Platterline\] Cannot create IPPDPrinterInfo for No_Such_Model' "$work/err" ||
  fail "auto-setup of an unknown model: $(cat "$work/err")"

# kextGen stores the personalities (the shipped model has none) and keeps
# the file's other keys; a file that is not a property list gives 1 and
# stays as it was.
cat >"$work/original.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.example.kext</string>
	<key>IOKitPersonalities</key>
	<dict>
		<key>Stale</key>
		<string>gone</string>
	</dict>
</dict>
</plist>
PLIST
cp "$work/original.plist" "$work/Info.plist"
"$program" kextGen 7 "$work/Info.plist" >/dev/null 2>&1 || fail "kextGen exited non-zero"
grep -q '<string>com.example.kext</string>' "$work/Info.plist" || fail "kextGen lost the other keys: $(cat "$work/Info.plist")"
grep -q 'Stale' "$work/Info.plist" && fail "kextGen kept the former personalities"
grep -q '<key>IOKitPersonalities</key>' "$work/Info.plist" || fail "kextGen wrote no personalities"
echo "not a property list" >"$work/bad.plist"
"$program" kextGen 7 "$work/bad.plist" >/dev/null 2>&1
[ $? -eq 1 ] || fail "kextGen of a bad file did not exit 1"
grep -qx "not a property list" "$work/bad.plist" || fail "kextGen changed a bad file"

# kextGen over a bundle that also has a model with a personality: the
# personality under the model's name, with the two merge properties in place
# of the model's own, and the file's other keys kept.
bundle=$(dirname "$(dirname "$(dirname "$program")")")
cp -al "$bundle" "$work/Kext.bundle" 2>/dev/null || cp -a "$bundle" "$work/Kext.bundle"
cp "$(dirname "$0")/fixtures/Fixture_Personality.xml" "$work/Kext.bundle/Contents/Resources/XMLData/Printers/"
cp "$work/original.plist" "$work/kext.plist"
"$work/Kext.bundle/Contents/MacOS/$(basename "$program")" kextGen 7 "$work/kext.plist" >"$work/kext.out" 2>&1 ||
  fail "kextGen with a personality exited non-zero: $(cat "$work/kext.out")"
python3 - "$work/kext.plist" <<'PY' || fail "kextGen with a personality wrote: $(cat "$work/kext.plist")"
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    written = plistlib.load(f)
assert written == {
    "CFBundleIdentifier": "com.example.kext",
    "IOKitPersonalities": {
        "Fixture_Personality": {
            "CFBundleIdentifier": "com.trv.driver.disc-printer-usb",
            "IOClass": "TRVUSBDiscPrinter",
            "idVendor": 4660,
            "idProduct": 22136,
            "bInterfaceClass": 7,
            "IOProviderMergeProperties": {"ClassicMustNotSeize": True, "USB Printing Class": "7"},
        }
    },
}, written
PY

# jsCacheGenerator, run from a copy of the bundle, writes the cache file the
# build ships.
cp -a "$bundle" "$work/Copy.bundle"
rm "$work/Copy.bundle/Contents/Resources/XMLData/Settings/"*.jtz
"$work/Copy.bundle/Contents/MacOS/$(basename "$program")" jsCacheGenerator >"$work/generated" 2>&1 || fail "jsCacheGenerator: $(cat "$work/generated")"
grep -qx 'Generating settings for: Varnholt_Quenby' "$work/generated" || fail "jsCacheGenerator said: $(cat "$work/generated")"
cmp -s "$bundle/Contents/Resources/XMLData/Settings/Varnholt_Quenby.jtz" \
       "$work/Copy.bundle/Contents/Resources/XMLData/Settings/Varnholt_Quenby.jtz" || fail "the generated cache differs from the shipped one"

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
