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
grep -qx '"QVPlatterline://Varnholt_Quenby" en "QV" "[^"]*" ""' "$work/list" || fail "list: $(cat "$work/list")"
# Before: one line per language, its URI ending in the language.
SOFTWARE=CUPS/1.1.23 "$program" list >"$work/list11" 2>"$work/err" || fail "1.1 list exited non-zero"
grep -qx '"QVPlatterline://Varnholt_Quenby/en" en "QV" "[^"]*" ""' "$work/list11" || fail "1.1 list: $(cat "$work/list11")"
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

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
