#!/bin/sh
# trv-model-match over the selection framework's model fixtures.
#   test-trv-model-match.sh PROGRAM MODELS
set -u
program=$1
models=$2
fail=0
check() {  # folder, address string, expected output (lines joined by "|"), expected status
  out=$("$program" "$models/$1" "$2" 2>&1)
  status=$?
  out=$(printf '%s' "$out" | sed "s|$models/||" | tr '\n' '|')
  if [ "$out" != "$3" ] || [ "$status" != "$4" ]; then
    echo "FAIL $1 '$2': got '$out' ($status), expected '$3' ($4)"
    fail=1
  else
    echo "ok   $1 '$2'"
  fi
}
check plain 'USB;MDL:M1 Plus;SN:1;' 'model: plain/A.plist|utility: Utility A|display name: Model A' 0
check full 'USB;MDL:M1 Plus;SN:1;' 'model: full/B.plist|utility: Utility B|display name: Model B' 0
check plain 'TCP;MDL:t3;IP:1.2.3.4;' 'model: plain/AB/C.plist|utility: Utility C|display name: Model C' 0
check plain 'USB;MDL:Q9;' 'model: (none)' 1
check plain 'usb;MDL:M1;' 'trv-model-match: not an address string: usb;MDL:M1;' 2
check none 'USB;MDL:M1;' 'trv-model-match: none: no such folder' 2
# A folder whose only model is too large, or not a property list: each file
# named with why, then the folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/big" "$work/big/sub"
truncate -s 20M "$work/big/huge.plist"
printf 'not xml' > "$work/big/sub/broken.plist"
printf 'readme' > "$work/big/notes.txt"
out=$("$program" "$work/big" 'USB;MDL:M1;' 2>&1)
status=$?
expected="trv-model-match: $work/big/huge.plist: left out: larger than the 8 MB a model file may have (20971520 bytes)
trv-model-match: $work/big/sub/broken.plist: left out: not a property list: missing ';' at line 1
trv-model-match: $work/big: no printer model (no usable .plist file)"
if [ "$out" != "$expected" ] || [ "$status" != 2 ]; then
  echo "FAIL big: got '$out' ($status)"
  fail=1
else
  echo "ok   big"
fi
exit $fail
