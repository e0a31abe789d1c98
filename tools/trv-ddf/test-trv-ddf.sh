#!/bin/sh
# trv-ddf over the fixtures: the whole dump, lookups, a file it cannot read,
# the property-list descriptions without libxml2, and the schemas applied to
# the fixtures by xmllint.
# Usage: test-trv-ddf.sh TRV_DDF RESOURCES FIXTURES
set -u
ddf=$1
resources=$2
fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() {
  "$ddf" --library "$resources/qvio_lib.xml" --descriptions "$fixtures/descriptions" "$@" >"$work/out" 2>"$work/err"
  echo $? >"$work/status"
}

# The schemas accept every fixture meant for them and the library file.
xmllint --noout --schema "$resources/qvio_lib.xsd" "$resources/qvio_lib.xml" 2>"$work/xmllint" ||
  fail "qvio_lib.xml is not valid: $(cat "$work/xmllint")"
for f in "$fixtures"/descriptions/*.xml; do
  case $f in *wrong-root*) continue ;; esac
  xmllint --noout --schema "$resources/qvio_ddf.xsd" "$f" 2>"$work/xmllint" || fail "$f is not valid: $(cat "$work/xmllint")"
done
# ... and refuse a document of the other grammar.
xmllint --noout --schema "$resources/qvio_ddf.xsd" "$fixtures/descriptions/70-wrong-root.xml" 2>/dev/null &&
  fail "the DDF schema accepts a library document"

run dump
cmp -s "$work/out" "$fixtures/dump.expected" || { fail "dump differs:"; diff "$fixtures/dump.expected" "$work/out" >&2; }
[ "$(cat "$work/status")" = 1 ] || fail "dump with an unreadable file exits $(cat "$work/status")"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q '70-wrong-root.xml: not read' "$work/err" ||
  fail "one error line for the unreadable file: $(cat "$work/err")"

run find "jet 11" varnholt
grep -q '^device "Varnholt" "Jet 11" revision 1.0 uuid "jet11"$' "$work/out" || fail "find: $(cat "$work/out")"
run find "Jet 11" Acme
[ "$(cat "$work/status")" = 1 ] || fail "find with another vendor finds $(cat "$work/out")"
run services "Jet 10" Print
grep -q '^service "Print" id "usb.print" usb 7/1/2 alternate -1$' "$work/out" || fail "services: $(cat "$work/out")"

# Without libxml2 the property-list descriptions still load.
TRV_LIBXML2=/nonexistent/libxml2.so.2 run dump
grep -q '^device "Acme" "jet 5" revision 0.0 uuid -$' "$work/out" || fail "no plist description without libxml2"
grep -q 'Jet 7' "$work/out" && fail "XML read without libxml2"
grep -q 'qvio_lib.xml: not read' "$work/err" || fail "the library file is not named as unread"

[ "$failures" = 0 ] || exit 1
echo "trv-ddf: all checks passed"
