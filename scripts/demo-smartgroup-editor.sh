#!/usr/bin/env bash
# Demonstration: the smart-group editor holding a group of three rules
# (a name that contains "Quenby", a Bonjour connection, an address that
# ends with ".local"; any of them). Under a virtual X server the editor's
# demonstration program, in a bundle of its own that carries the editor's
# texts, opens the editor as the device list does; the picture is
# smartgroup-editor.png.
#   demo-smartgroup-editor.sh BUILD-DIR OUT-FOLDER
# Needs the target kldwidgets-smartgroup-demo built in BUILD-DIR (a build
# with tests), Xvfb, twm, xdotool and xwd (scripts/setup-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/.." && pwd)

[ $# -eq 2 ] || { echo "usage: demo-smartgroup-editor.sh BUILD-DIR OUT-FOLDER" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=$(realpath -m "$2")
mkdir -p "$out"
program="$build/apps/kldcommonlib/widgets/SmartGroupEditorDemo.app/Contents/MacOS/kldwidgets-smartgroup-demo"
[ -x "$program" ] || {
  echo "demo-smartgroup-editor: build the target kldwidgets-smartgroup-demo first" >&2
  exit 2
}
for tool in Xvfb twm xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "demo-smartgroup-editor: $tool missing (scripts/setup-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trv-demo-smartgroup-editor.XXXXXX)
xvfb_pid="" wm_pid="" demo_pid=""
stop() { [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null || true; }
cleanup() {
  stop "$demo_pid"
  stop "$wm_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 0700 "$work/runtime"
mkdir -p "$work/home"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
unset QT_QPA_PLATFORM
# An ASan build: the system libraries' own leaks (fontconfig, D-Bus) are
# not the program's.
export LSAN_OPTIONS=suppressions=$tree/platform/appkit/tests/lsan-system.supp
display=:$((90 + RANDOM % 100))
# The editor opens 729 points over the screen's bottom edge.
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager draws the title bars (a dialog's too); windows stand where
# they ask to.
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\nDecorateTransients\n' > "$work/twmrc"
twm -display "$display" -f "$work/twmrc" 2>/dev/null &
wm_pid=$!
sleep 1

"$program" 30 &
demo_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Smart Group$" | head -1)
sleep 2
xwd -root -display "$display" | python3 "$here/xwd-to-png.py" "$out/smartgroup-editor.png"
echo "demo-smartgroup-editor: window $window \"$(xdotool getwindowname "$window")\", $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"
echo "demo-smartgroup-editor: picture in $out/smartgroup-editor.png"
