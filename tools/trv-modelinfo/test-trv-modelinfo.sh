#!/bin/sh
# trv-modelinfo over the framework's own table and over fixture tables
# enciphered here with trv-dmfcrypt: identities, name normalisation, the
# own table only through its constant, registered tables' candidates, the
# Default file, Parent chains, and one error line with status 1.
tool=$1 crypt=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../test-expect.sh"
plist() { printf '<?xml version="1.0"?>\n<plist version="1.0"><dict>%s</dict></plist>\n' "$1"; }

mkdir -p "$work/clear/ModelName" "$work/only-default/ModelName"
plist '<key>Who</key><string>bare name</string><key>Parent</key><string>ModelName/Default</string>' > "$work/clear/Quenby"
plist '<key>Who</key><string>table default</string>' > "$work/clear/Default"
plist '<key>Who</key><string>model file</string><key>Deep</key><string>from default</string>' > "$work/clear/ModelName/Default"
plist '<key>Who</key><string>only default</string>' > "$work/only-default/ModelName/Default"
cat > "$work/clear/XmlModel" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Model>
  <Parent>XmlBase</Parent>
  <Information><Who>xml &amp; model</Who></Information>
  <Options override="true"><Tray>own</Tray></Options>
</Model>
XML
cat > "$work/clear/XmlBase" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Model>
  <Information><Who>base</Who><Deep>from the XML parent</Deep></Information>
  <Options><Tray>base</Tray><Cassette>base</Cassette></Options>
</Model>
XML
"$crypt" encode "$work/clear" "$work/tables/Fix" || fail=1
"$crypt" encode "$work/only-default" "$work/tables/Only" || fail=1
# The bare model name's file, its contents left in clear.
mkdir -p "$work/clear-table" && plist '<key>Who</key><string>clear</string>' > "$work/clear-table/Quenby"
"$crypt" encode "$work/clear-table" "$work/tables/Clear" || fail=1
for stored in "$work"/tables/Clear/*; do cp "$work/clear-table/Quenby" "$stored"; done

# What every name of the disc printer's model looks up.
quenby="vendor: Varnholt
family: Quenby
model id: Quenby
model code name: Quenby
interfaces of com.qv.printer: print
services of print: PRINT"
expect "identity" "model: Quenby
looked up as: Quenby
$quenby" 0 Quenby
expect "maker's prefix, bracket and _BT cut" "model: QV Quenby (USB)_BT
looked up as: Quenby
$quenby" 0 "QV Quenby (USB)_BT"
expect "the family file when the model has none" "model: Varnholt Quenby 2
looked up as: Varnholt Quenby 2
vendor: Varnholt
family: Quenby
interfaces of com.qv.printer: print
services of print: PRINT" 0 "Varnholt Quenby 2"
expect "the Default file for any other model" "model: Other
looked up as: Other
vendor: Varnholt" 0 Other
expect "a path of the own table" "Varnholt" 0 Quenby Information/VendorName
expect "a value from the family file through Parent" "print" 0 Quenby DeviceClass/FunctionalInterface/name
expect "\"DMF\" names no table" "trv-modelinfo: no value at Information/VendorName for Quenby in DMF" 1 \
  Quenby Information/VendorName DMF
expect "a text equal to the constant is a table name like any other" \
  "trv-modelinfo: no value at Information/VendorName for Quenby in DMFPrivate" 1 Quenby Information/VendorName DMFPrivate
expect "a registered table: the bare model name first" "bare name" 0 --table "Fix=$work/tables" Quenby Who Fix
expect "... merged with its Parent" "from default" 0 --table "Fix=$work/tables" Quenby Deep Fix
expect "... then Default" "table default" 0 --table "Fix=$work/tables" Other Who Fix
expect "an XML model: its own value (escaped text)" "xml & model" 0 --table "Fix=$work/tables" XmlModel Information/Who Fix
expect "... merged with its XML Parent" "from the XML parent" 0 --table "Fix=$work/tables" XmlModel Information/Deep Fix
expect "... override=\"true\" keeps the parent's entries out" "trv-modelinfo: no value at Options/Cassette for XmlModel in Fix" 1 \
  --table "Fix=$work/tables" XmlModel Options/Cassette Fix
expect "... below it only the own ones" "own" 0 --table "Fix=$work/tables" XmlModel Options/Tray Fix
expect "a table with only ModelName/Default answers for every model" "only default" 0 \
  --table "Only=$work/tables" Anything Who Only
# A file in clear is refused before deciphering: the warning says so.
mkdir -p "$work/root/var/log/qvio" && echo warnings > "$work/root/var/log/qvio/DMFLogLevel"
TRV_DEVICEMODEL_ROOT=$work/root expect "a table stored in clear is refused" \
  "trv-modelinfo: no value at Who for Quenby in Clear" 1 --table "Clear=$work/tables" Quenby Who Clear
if ! grep -q "^W  \[.*\] ModelInfo: not encrypted contents of file 'Quenby' in 'Clear' table$" \
     "$work/root/var/log/qvio/DMF_trv-modelinfo.log"; then
  echo "FAIL: no warning on the file in clear"; cat "$work/root/var/log/qvio/DMF_trv-modelinfo.log"; fail=1
fi
expect "a missing path" "trv-modelinfo: no value at Nothing/Here for Quenby" 1 Quenby Nothing/Here
expect "a bad table" "trv-modelinfo: cannot register the table Fix=$work/missing" 1 --table "Fix=$work/missing" Quenby
expect "the reserved table" "trv-modelinfo: cannot register the table DMF=$work/tables" 1 --table "DMF=$work/tables" Quenby
expect "not NAME=FOLDER" "trv-modelinfo: not NAME=FOLDER: Fix" 1 --table Fix Quenby
expect "usage" "trv-modelinfo: usage: trv-modelinfo [--table NAME=FOLDER]... MODEL [PATH [TABLE]]" 1
exit $fail
