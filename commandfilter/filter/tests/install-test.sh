#!/usr/bin/env bash
# The command filter's install into a staging folder (DESTDIR): the bundle
# with the program and the frameworks it loads, nothing of the build tree
# asked for, modes a scheduler accepts, the link CUPS runs it by; the staged
# program runs, and refuses a command job without the side channel.
#   install-test.sh BUILD_TREE SERVERBIN INSTALLED_BUNDLE
set -uo pipefail
build=$1 serverbin=$2 bundle=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(umask 000 && DESTDIR=$stage cmake --install "$build" --component trvcommandfilter >/dev/null) ||
  { echo "FAIL: install"; exit 1; }
program=$bundle/Contents/MacOS/trvcommandfilter
[ "$(stat -c %a "$stage$program" 2>/dev/null)" = 755 ] || fail "no program 0755 at $program"
[ -f "$stage$bundle/Contents/Info.plist" ] || fail "no Info.plist in the bundle"
[ -d "$stage$bundle/Contents/PlugIns" ] || fail "no built-in plug-ins folder"
[ -z "$(ls -A "$stage$bundle/Contents/PlugIns" 2>/dev/null)" ] || fail "the test executors were installed"
[ "$(readlink "$stage$serverbin/filter/trvcommandfilter")" = "$program" ] ||
  fail "$serverbin/filter/trvcommandfilter does not name $program"
writable=$(find "$stage" -perm /022 ! -type l | head -3)
[ -z "$writable" ] || fail "writable by others: $writable"
libraries=$(ldd "$stage$program")
grep -qF "not found" <<< "$libraries" && fail "libraries not found: $libraries"
grep -qF "$build" <<< "$libraries" && fail "libraries of the build tree: $libraries"
# Without the scheduler's side channel on descriptor 4 the staged program
# runs, refuses the job with an error and writes no packet.
out=$(printf '#CUPS-COMMAND\nClean all\n' |
      env -i DEVICE_URI=riousbprint://Varnholt/Quenby PRINTER=disc CONTENT_TYPE=application/vnd.cups-command \
          CUPS_SERVER=127.0.0.1:1 ASAN_OPTIONS=detect_leaks=0 "$stage$program" 1 user title 1 '' 3>&- 4>&- \
          2>"$stage/errors")
rc=$?
[ "$rc" -eq 1 ] || fail "the staged program exited $rc"
grep -q '^ERROR: No channel to the printer' "$stage/errors" || fail "no error line: $(cat "$stage/errors")"
[ -z "$out" ] || fail "the staged program wrote '$out'"

[ "$failures" -eq 0 ] || exit 1
echo "Command filter install test passed"
