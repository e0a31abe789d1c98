#!/usr/bin/env bash
# The utility applications' data of the disc printer: every property list
# reads, the model configuration has its plug-ins, monitor and action map,
# and the device-state family its monitor names reads the status field of
# data/README.md's example (idle, black 75 %, colour 20 %).
# Usage: check-utility-data.sh TRV-PLIST TRV-DEVICESTATE DATA-FOLDER
set -euo pipefail
plist=$1 devicestate=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

for file in "$data/Utility/ModelConfigurations.plist" "$data/Utility/TRVPU Plugins/DMF.transport/Contents/Info.plist" \
            "$data/Utility/TRVPU Plugins/DMF.discovery/Contents/Info.plist" \
            "$data/DeviceDescriptions/Varnholt_Quenby.plist"; do
  "$plist" "$file" >"$work/read.plist" 2>"$work/err" || fail "$file: $(cat "$work/err")"
done
"$plist" "$data/Utility/ModelConfigurations.plist" >"$work/config.plist"
family=$(grep -A1 '<key>DeviceStateFamily</key>' "$work/config.plist" | sed -n 's|.*<string>\(.*\)</string>.*|\1|p')
[ -n "$family" ] || fail "the monitor description names no device-state family"
"$devicestate" "$family" "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:0080c980810000000C180024B82C00214;" \
  >"$work/state.plist" || fail "the family $family refuses the status field"
python3 - "$work/config.plist" "$work/state.plist" <<'PY' || fail "the model configuration or the status field as read"
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    config = plistlib.load(f)["Quenby"]
assert [p["PluginName"] for p in config["Plugins"]] == ["DiscPrintingSettingsTask"], config["Plugins"]
assert all(entry["plugin"] for entry in config["actionsMap"].values()), config["actionsMap"]
assert config["Monitor"]["PollInterval"] > 0, config["Monitor"]
with open(sys.argv[2], "rb") as f:
    state = plistlib.load(f)
assert state["printer-state"] == 0, state["printer-state"]
supplies = [(s["color"], s["inksupply-percent"]) for s in state["inksupply-info"]]
assert supplies == [(0, 75), (7, 20)], supplies
PY
echo "all passed"
