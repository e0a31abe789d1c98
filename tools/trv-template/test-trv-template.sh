#!/bin/sh
# Checks trv-template's output over the fixture printer: every key in the
# template's order, chosen keys, the error information, and the usage error.
# Arguments: the trv-template program and the folder of the test template.
set -u
tool=$1
data=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

out=$("$tool" --service "$data/printer.plist" "$data/template.plist") || fail "exit status"
expected='ReportLevels: ["K=40" "C=75"]
Empty: nil
Heading: "[idle]
"
State: "idle"
Copies: "2"
errorInfo: {"Copies":{"category":2 "description":"Can not find procedure Nope"}}'
[ "$out" = "$expected" ] || fail "all keys: got [$out]"

out=$("$tool" "$data/template.plist" State Missing) || fail "exit status"
expected='State: nil
Missing: nil
errorInfo: none'
[ "$out" = "$expected" ] || fail "no printer: got [$out]"

"$tool" 2>/dev/null && fail "usage accepted"
"$tool" /nonexistent 2>/dev/null && fail "missing template accepted"
exit 0
