#!/bin/sh
# trv-dmfcrypt against openssl under the same key: every name component
# (lower-cased) enciphered with two-key triple DES in ECB mode and written
# as upper-case hexadecimal, every file's contents with RC4; decoding gives
# the clear folder back; a file stored in clear is refused.
tool=$1 key=$2 vector=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
fail=0
check() { # description, command...
  description=$1
  shift
  if ! "$@"; then echo "FAIL: $description"; fail=1; fi
}

mkdir -p "$work/clear/ModelName" "$work/clear/FamilyName"
printf '<?xml version="1.0"?>\n<plist version="1.0"><dict><key>Parent</key><string>FamilyName/Quenby</string></dict></plist>\n' \
  > "$work/clear/ModelName/Quenby Disc 1"
printf '<?xml version="1.0"?><Model><Information/></Model>\n' > "$work/clear/FamilyName/Quenby"
head -c 3000 /dev/urandom > "$work/clear/Default"  # several cipher pieces
printf '%s\n' "<plist version=\"1.0\"><key>Key</key><string>$key</string><key>Vector</key><string>$vector</string></plist>" \
  > "$work/wrong-layout.plist"
cat > "$work/key.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Key</key><string>$key</string><key>Vector</key><string>$vector</string></dict></plist>
PLIST

hexname() { printf '%s' "$1" | openssl enc -des-ede-ecb -K "$key" -nosalt | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F; }
rc4() { openssl enc -rc4 -K "$key" -nosalt -provider legacy -provider default -in "$1"; }

check "encode" "$tool" encode "$work/clear" "$work/table"
for file in "ModelName/Quenby Disc 1" "FamilyName/Quenby" "Default"; do
  lower=$(printf '%s' "$file" | tr A-Z a-z)
  real="$(hexname "${lower%%/*}")"
  [ "$lower" != "${lower#*/}" ] && real="$real/$(hexname "${lower#*/}")"
  check "$file is stored as $real" test -f "$work/table/$real"
  rc4 "$work/clear/$file" > "$work/expected" || fail=1
  check "$file contents as openssl enciphers them" cmp -s "$work/expected" "$work/table/$real"
done
check "the same bytes with the key given as a file" "$tool" --key-file "$work/key.plist" encode "$work/clear" "$work/table2"
check "every run writes the same bytes" diff -r "$work/table" "$work/table2"

check "decode" "$tool" decode "$work/table" "$work/back"
mkdir -p "$work/lower/modelname" "$work/lower/familyname"
cp "$work/clear/ModelName/Quenby Disc 1" "$work/lower/modelname/quenby disc 1"
cp "$work/clear/FamilyName/Quenby" "$work/lower/familyname/quenby"
cp "$work/clear/Default" "$work/lower/default"
check "decoding gives the (lower-cased) clear folder back" diff -r "$work/lower" "$work/back"

# Refusals: one line, status 1.
expect() { # description, expected output, arguments...
  description=$1 expected=$2
  shift 2
  out=$("$tool" "$@" 2>&1)
  got=$?
  if [ "$got" -ne 1 ] || [ "$out" != "$expected" ]; then
    echo "FAIL: $description"; echo "  expected (1): $expected"; echo "  got ($got): $out"; fail=1
  fi
}
cp "$work/clear/FamilyName/Quenby" "$work/table/$(hexname default)"
expect "a file stored in clear" "trv-dmfcrypt: $work/table/$(hexname default) is stored in clear" \
  decode "$work/table" "$work/back2"
mkdir -p "$work/table3" && printf 'x' > "$work/table3/NOTHEX"
expect "a name that is not enciphered" "trv-dmfcrypt: $work/table3/NOTHEX: not an enciphered name" \
  decode "$work/table3" "$work/back3"
expect "a key file of another layout" "trv-dmfcrypt: cannot read the cipher setting $work/wrong-layout.plist" \
  --key-file "$work/wrong-layout.plist" encode "$work/clear" "$work/table4"
expect "a missing folder" "trv-dmfcrypt: cannot list $work/missing: No such file or directory" \
  encode "$work/missing" "$work/table5"
mkdir -p "$work/table6" && printf 'kept' > "$work/victim" && ln -s "$work/victim" "$work/table6/$(hexname default)"
expect "a symbolic link planted where a file goes" \
  "trv-dmfcrypt: will not write through the symbolic link $work/table6/$(hexname default)" \
  encode "$work/clear" "$work/table6"
check "the link's target is untouched" test "$(cat "$work/victim")" = kept
expect "usage" "trv-dmfcrypt: usage: trv-dmfcrypt [--key-file PLIST] encode|decode FROM-FOLDER TO-FOLDER" encode x
exit $fail
