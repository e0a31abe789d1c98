#!/usr/bin/env bash
# The driver's install into a staging folder (DESTDIR): the bundle with the
# programs, the links CUPS runs it by, modes a scheduler accepts; then
# the uninstall leaves nothing behind.
#   install-test.sh BUILD_TREE SERVERBIN INSTALLED_BUNDLE UNINSTALL-COMMAND...
set -uo pipefail
build=$1 serverbin=$2 bundle=$3
shift 3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Under a umask that takes nothing away, the folders made are still 0755.
(umask 000 && DESTDIR=$stage cmake --install "$build" --component platterline-driver >/dev/null) ||
  { echo "FAIL: install"; exit 1; }
program=$bundle/Contents/MacOS/PlatterlineDriver
[ -x "$stage$program" ] || fail "no program at $program"
[ "$(stat -c %a "$stage$program")" = 755 ] || fail "the program's mode is $(stat -c %a "$stage$program")"
[ -f "$stage$bundle/Contents/Info.plist" ] || fail "no Info.plist in the bundle"
[ "$(readlink "$stage$serverbin/driver/QVPlatterline")" = "$program" ] ||
  fail "$serverbin/driver/QVPlatterline does not name $program"
start=$bundle/Contents/MacOS/Platterline
[ "$(stat -c %a "$stage$start" 2>/dev/null)" = 755 ] || fail "no start program 0755 at $start"
[ "$(readlink "$stage$serverbin/filter/Platterline")" = "$start" ] ||
  fail "$serverbin/filter/Platterline does not name $start"
job=$bundle/Contents/MacOS/PlatterlineJob
[ "$(stat -c %a "$stage$job" 2>/dev/null)" = 755 ] || fail "no job program 0755 at $job"
classic=$bundle/Contents/MacOS/platterline-classic
[ "$(stat -c %a "$stage$classic" 2>/dev/null)" = 755 ] || fail "no program 0755 at $classic"
[ "$(readlink "$stage$serverbin/filter/platterline-classic")" = "$classic" ] ||
  fail "$serverbin/filter/platterline-classic does not name $classic"
# No file a scheduler's user could change: nothing writable by group or others.
writable=$(find "$stage" -perm /022 ! -type l | head -3)
[ -z "$writable" ] || fail "writable by others: $writable"
folders=$(find "$stage" -mindepth 1 -type d ! -perm 755 | head -3)
[ -z "$folders" ] || fail "folders not 0755: $folders"
# A link that names another program is not ours to remove.
ln -sfn /usr/bin/true "$stage$serverbin/filter/Platterline"

DESTDIR=$stage "$@" >/dev/null || fail "uninstall"
[ -e "$stage$bundle" ] && fail "the bundle is still there"
[ -e "$stage$(dirname "$(dirname "$bundle")")" ] && fail "the empty vendor folder is still there"
[ -L "$stage$serverbin/driver/QVPlatterline" ] && fail "the driver link is still there"
[ -L "$stage$serverbin/filter/Platterline" ] || fail "a link that names another program was removed"
rm -f "$stage$serverbin/filter/Platterline"
left=$(find "$stage" ! -type d | head -3)
[ -z "$left" ] || fail "left behind: $left"
[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
