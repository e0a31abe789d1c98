#!/bin/bash
# run-golden.sh TOOL CASES OUTPUT: runs trv-devicestate over every line of
# CASES ("FAMILY STRING"), writes what it prints (the dictionary, or the
# failure and the exit status) to OUTPUT and compares that with the golden
# file beside CASES. To take a changed output as the new golden, copy OUTPUT
# over it.
set -u
tool=$1 cases=$2 output=$3
golden=${cases%.cases}.golden
: > "$output"
while IFS= read -r line; do
  [[ -z $line || $line == \#* ]] && continue
  family=${line%% *} status=${line#* }
  { echo "# $family $status"; "$tool" "$family" "$status" 2>&1; echo "# exit $?"; } >> "$output"
done < "$cases"
cmp "$output" "$golden" || { diff -u "$golden" "$output" | head -40; exit 1; }
