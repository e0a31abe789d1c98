#!/bin/sh
# The applications component staged under a temporary DESTDIR: the
# launcher's bundle in the applications folder, its command a link to the
# bundle's program, which runs from there (usage: 255); every desktop entry
# valid where desktop-file-validate is installed; the utility's bundle
# with its controllers schema, its command and its desktop entry.
#   install.sh BUILD-DIR
set -eu
build=$1
stage=$(mktemp -d /tmp/trv-apps-install.XXXXXX)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --component applications >/dev/null
apps=/opt/Printers/Varnholt/Applications
program=$apps/BrisvoldLauncher.app/Contents/MacOS/BrisvoldLauncher
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$stage$program" ] || fail "no $program"
grep -q '<string>com.qv.BrisvoldLauncher</string>' "$stage$apps/BrisvoldLauncher.app/Contents/Info.plist" ||
  fail "Info.plist without the bundle identifier"
[ "$(readlink "$stage/usr/bin/brisvold-launcher")" = "$program" ] || fail "/usr/bin/brisvold-launcher is no link to $program"
status=0
usage=$("$stage$program" 2>&1) || status=$?
[ "$status" -eq 255 ] || fail "the installed launcher ended with $status"
case "$usage" in "Usage: launcher -uri"*) ;; *) fail "no usage from the installed launcher: $usage" ;; esac
utility=$apps/"QV Utility.app"
[ -x "$stage$utility/Contents/MacOS/qv-utility" ] || fail "no qv-utility in its bundle"
[ "$(readlink "$stage/usr/bin/qv-utility")" = "$utility/Contents/MacOS/qv-utility" ] || fail "/usr/bin/qv-utility is no link"
[ -f "$stage$utility/Contents/Resources/ControllersSchema.plist" ] || fail "the utility's bundle without its controllers schema"
[ -f "$stage/usr/share/applications/qv-utility.desktop" ] || fail "no desktop entry for qv-utility"
if command -v desktop-file-validate >/dev/null && [ -d "$stage/usr/share/applications" ]; then
  for entry in "$stage"/usr/share/applications/*.desktop; do
    [ -e "$entry" ] || continue
    desktop-file-validate "$entry" || fail "$entry"
  done
fi
echo "applications installed: $(cd "$stage" && find . -type f -o -type l | sort | tr '\n' ' ')"
