#!/usr/bin/env bash
# Runs inside private-cupsd.sh: a queue made with the driver's PPD (as `cat`
# prints it for the scheduler's CUPS version), set to another pen
# configuration on the scheduler. Auto-setup with the queue as the printer
# reads the queue's PPD from the scheduler: it writes what `cat` writes for
# the PPD's CUPS version, with the installed pen configuration the updater
# carries over, and leaves no copy of the queue's PPD. Without a queue the
# scheduler knows, the updaters work from the device and the PPD is what
# `cat` writes.
#   autosetup-test.sh PROGRAM
set -u
program=$1
root=$TRV_CUPSD_ROOT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

ppd=$root/cat.ppd
SOFTWARE=CUPS/$(cups-config --version) "$program" cat QVPlatterline://Varnholt_Quenby >"$ppd" 2>/dev/null || fail "cat"
grep -qx '\*DefaultQVPenConfig: black-and-color' "$ppd" || fail "unexpected pen default in cat's PPD"
lpadmin -p autosetup -E -v file:///dev/null -P "$ppd" -o QVPenConfig=color-only 2>/dev/null || fail "lpadmin"

mkdir -p "$root/tmp"
env -u SOFTWARE TMPDIR="$root/tmp" "$program" file:///dev/null "$ppd" autosetup >"$root/auto.ppd" 2>"$root/auto.err" ||
  fail "auto-setup exited non-zero: $(cat "$root/auto.err")"
diff <(sed 's/^\*DefaultQVPenConfig: .*/*DefaultQVPenConfig: color-only/' "$ppd") "$root/auto.ppd" >"$root/auto.diff" ||
  fail "auto-setup differs: $(head -20 "$root/auto.diff")"
[ -z "$(ls -A "$root/tmp")" ] || fail "auto-setup left $(ls "$root/tmp")"

env -u SOFTWARE "$program" file:///dev/null "$ppd" no-such-queue >"$root/none.ppd" 2>/dev/null ||
  fail "auto-setup without a known queue exited non-zero"
cmp -s "$ppd" "$root/none.ppd" || fail "auto-setup without a known queue differs from cat"

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
