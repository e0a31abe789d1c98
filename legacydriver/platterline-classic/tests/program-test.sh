#!/bin/sh
# The older driver's program as CUPS and the PPD tools start it: the version
# query; command lines that are no filter job end with 1 and write nothing.
#   program-test.sh PROGRAM
program=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

"$program" server -v >"$out" 2>"$err"
[ $? -eq 0 ] && [ "$(cat "$out")" = "8.0" ] && [ ! -s "$err" ] || fail "server -v: $(cat "$out" "$err")"
for words in "" "Server" "-v" "1 user title 1"; do
  # shellcheck disable=SC2086
  "$program" $words >"$out" 2>"$err" </dev/null
  code=$?
  [ $code -eq 1 ] || fail "'$words' ended with $code"
  [ -s "$out" ] || [ -s "$err" ] && fail "'$words' wrote: $(cat "$out" "$err")"
done
[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
