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
check none 'USB;MDL:M1;' 'trv-model-match: 9000,1 (-43) (9000,99  9003,3)' 2
exit $fail
