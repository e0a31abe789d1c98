#!/bin/sh
# Checks trv-plist: XML -> binary -> XML keeps the content, .strings text
# converts, and bad input or usage gives the documented exit codes.
# Arguments: the trv-plist program and the folder of test data.
set -u
tool=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$tool" --binary "$data/sample.xml" >"$work/a.bin" || fail "XML to binary"
[ "$(head -c 8 "$work/a.bin")" = "bplist00" ] || fail "binary output has no bplist00 header"
"$tool" "$work/a.bin" >"$work/b.xml" || fail "binary to XML"
"$tool" --xml "$data/sample.xml" >"$work/a.xml" || fail "XML to XML"
cmp -s "$work/a.xml" "$work/b.xml" || fail "XML differs after the binary round trip"
for text in "<string>Disc label &amp; cover</string>" "<integer>18446744073709551615</integer>" \
            "<integer>-9223372036854775808</integer>" "<real>nan</real>" "<key>Inner</key>"; do
  grep -qF "$text" "$work/b.xml" || fail "missing after the round trip: $text"
done

"$tool" "$data/sample.strings" >"$work/s.xml" || fail ".strings to XML"
grep -qF "<string>Disc \"label\"</string>" "$work/s.xml" || fail ".strings value"

check_error() {  # expected exit code, expected message start, arguments...
  code=$1
  start=$2
  shift 2
  "$tool" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq "$code" ] || fail "exit $rc instead of $code for: $*"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line of error for: $*"
  case "$(cat "$work/err")" in
    "$start"*) ;;
    *) fail "unexpected message for $*: $(cat "$work/err")" ;;
  esac
  [ ! -s "$work/out" ] || fail "output written for: $*"
}
check_error 1 "trv-plist: $data/bad.plist: " "$data/bad.plist"
check_error 1 "trv-plist: $work/missing.plist: No such file or directory" "$work/missing.plist"
check_error 1 "trv-plist: $data: " "$data"
check_error 2 "usage: trv-plist" 
check_error 2 "usage: trv-plist" --json "$data/sample.xml"
check_error 2 "usage: trv-plist" "$data/sample.xml" "$data/sample.strings"
echo "trv-plist: all checks passed"
