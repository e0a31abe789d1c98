#!/bin/sh
# Checks trv-expr's output: the tree, the value and the last error of an
# expression against the fixture, in a single-value and an array context,
# and the usage error. Arguments: the trv-expr program and the fixture.
set -u
tool=$1
fixture=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

out=$("$tool" --service "$fixture" '_Twice(@deviceState) + _Nope()') || fail "exit status"
expected='tree: (+ (_Twice @deviceState) (_Nope ()))
value: "idleidle"
error: 2: Can not find procedure Nope'
[ "$out" = "$expected" ] || fail "single value: got [$out]"

out=$("$tool" --service "$fixture" --elements '_Array("K", 20)' --index 1 '@supplyLevelForIdentifier:') ||
  fail "exit status"
expected='tree: @supplyLevelForIdentifier:
value: 75
error: none'
[ "$out" = "$expected" ] || fail "array context: got [$out]"

out=$("$tool" '0xZ') || fail "exit status"
expected='tree: none
value: nil
error: 1: Incorrect Expression'
[ "$out" = "$expected" ] || fail "no fixture: got [$out]"

"$tool" --index 1 2>/dev/null && fail "usage accepted"
"$tool" --service /nonexistent 'x' 2>/dev/null && fail "missing fixture accepted"
exit 0
