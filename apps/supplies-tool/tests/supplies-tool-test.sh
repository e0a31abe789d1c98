#!/usr/bin/env bash
# qvSuppliesTool against a private scheduler (run by private-cupsd.sh, which
# sets CUPS_SERVER): a socket:// queue on the simulated disc printer gives a
# report that trv-plist reads back with the printer's levels; a fixture
# plug-in beside a copy of the tool shows the representations it is handed;
# the failures end with the statuses and messages of the tool.
# Usage: supplies-tool-test.sh TOOL FIXTURE-PLUGIN SIMULATOR TRV-PLIST PPD
set -uo pipefail
tool=$1 fixture=$2 simulator=$3 plist=$4 ppd=$5
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

cat >"$work/scenario.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>device-id</key>
<string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:0080c980810000000C180024B82C00214;</string></dict></plist>
PLIST
"$simulator" "$work/scenario.plist" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
uri=$(head -n 1 "$work/sim.out")
case "$uri" in socket://127.0.0.1:*/) ;; *) echo "the simulator did not start: $(cat "$work/sim.err")" >&2; exit 1 ;; esac
# The scheduler takes a socket:// queue once it has the backend of the
# scheme (the queue prints nothing here).
ln -sf /usr/lib/cups/backend/socket "$TRV_CUPSD_ROOT/lib/backend/socket"
lpadmin -p discsim -E -v "$uri" -P "$ppd" 2>"$work/lpadmin.err" ||
  { echo "lpadmin failed: $(cat "$work/lpadmin.err")" >&2; exit 1; }

# Runs the tool; its status, standard output and error in $work/{status,out,err}.
run() {
  local program=$1
  shift
  "$program" "$@" >"$work/out" 2>"$work/err"
  echo $? >"$work/status"
}
expect_status() { [ "$(cat "$work/status")" = "$1" ] || fail "$2: status $(cat "$work/status"), not $1 ($(cat "$work/err"))"; }

# The report of the simulated printer, read back.
run "$tool" discsim
expect_status 0 "the report"
"$plist" "$work/out" >"$work/report.plist" 2>"$work/plist.err" || fail "trv-plist cannot read the report: $(cat "$work/plist.err")"
python3 - "$work/report.plist" <<'PY' || fail "the report: $(cat "$work/out")"
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    report = plistlib.load(f)
rows = report["prtMarkerSuppliesTable"]
assert [(r["prtMarkerSuppliesDescription"], r["prtMarkerSuppliesLevel"], r["prtMarkerSuppliesMaxCapacity"])
        for r in rows] == [("Black Ink Cartridge", 75, 100), ("Tri-color Ink Cartridge", 20, 100)], rows
assert list(report) == ["prtMarkerSuppliesTable"], report
PY
# A name the plug-in does not know is left out.
run "$tool" discsim someOtherTable
expect_status 0 "an unknown representation"
grep -q '<dict/>' "$work/out" || fail "an unknown representation gave: $(cat "$work/out")"

# No argument: both messages, 206.
run "$tool"
expect_status 206 "no argument"
grep -q 'FATAL ERROR> Incorrect number of arguments. USAGE: qvSuppliesTool <DeviceID> \[representation1 ...\]' \
  "$work/err" || fail "no argument: $(cat "$work/err")"
grep -q "FATAL ERROR> Can't get printer ID from argument list" "$work/err" || fail "no argument: $(cat "$work/err")"
# An unknown queue: the message with its ID, 206.
run "$tool" nosuchqueue
expect_status 206 "an unknown queue"
grep -q "FATAL ERROR> Can't get printer from printer ID: nosuchqueue" "$work/err" || fail "unknown queue: $(cat "$work/err")"
# Standard output closed, or its reader gone: the message and 220, no SIGPIPE.
"$tool" discsim >&- 2>"$work/err"
status=$?
[ "$status" = 220 ] || fail "closed standard output: status $status"
grep -q 'ERROR > Unable to write data to output' "$work/err" || fail "closed standard output: $(cat "$work/err")"
# A pipe whose reading end is closed before the tool starts (a death by
# SIGPIPE would be status -13).
python3 - "$tool" "$work/err" >"$work/status" <<'PY'
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
with open(sys.argv[2], "w") as err:
    print(subprocess.run([sys.argv[1], "discsim"], stdout=w, stderr=err).returncode)
PY
expect_status 220 "a reader gone"
grep -q 'ERROR > Unable to write data to output' "$work/err" || fail "a reader gone: $(cat "$work/err")"

# The fixture plug-in beside a copy of the tool.
mkdir -p "$work/fixture/PlugIns"
cp "$tool" "$work/fixture/qvSuppliesTool"
cp -R "$fixture" "$work/fixture/PlugIns/"
run "$work/fixture/qvSuppliesTool" discsim
expect_status 0 "one argument"
"$plist" "$work/out" >"$work/given.plist" || fail "one argument: $(cat "$work/out")"
run "$work/fixture/qvSuppliesTool" discsim first second
expect_status 0 "two representations"
"$plist" "$work/out" >"$work/given2.plist" || fail "two representations: $(cat "$work/out")"
python3 - "$work/given.plist" "$work/given2.plist" "$uri" <<'PY' || fail "what the plug-in was given"
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    one = plistlib.load(f)
with open(sys.argv[2], "rb") as f:
    two = plistlib.load(f)
assert one == {"uri": sys.argv[3], "representations": ["prtMarkerSuppliesTable"]}, one
assert two["representations"] == ["first", "second"], two
PY
run "$work/fixture/qvSuppliesTool" discsim answer-nil
expect_status 220 "a plug-in answering nil"
[ -s "$work/err" ] && fail "a plug-in answering nil logged: $(cat "$work/err")"
[ -s "$work/out" ] && fail "a plug-in answering nil wrote: $(cat "$work/out")"

[ "$failures" -eq 0 ] && echo "all passed"
[ "$failures" -eq 0 ]
