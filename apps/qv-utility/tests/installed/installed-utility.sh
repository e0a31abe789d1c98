#!/usr/bin/env bash
# QV Utility as the package installs it (the applications component staged
# under a temporary DESTDIR, the build tree out of its reach), under a
# virtual X server with a window manager:
# - a failed start-up check (the "TRVPU Plugins" beside it missing) shows
#   its critical alert, titled with the application's name, takes no launch
#   events meanwhile, and once the alert is answered the program ends;
# - at a scale factor of 1.5 its window, titled with the application's name,
#   stands whole on a small screen.
#   installed-utility.sh BUILD-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
for tool in Xvfb twm xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing (scripts/setup-deps.sh)"; exit 77; }
done
# shellcheck source=../../../../scripts/demo-lib.sh
source "$here/../../../../scripts/demo-lib.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

demo_work
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --component applications >/dev/null
apps=$stage/opt/Printers/Varnholt/Applications
program="$apps/QV Utility.app/Contents/MacOS/qv-utility"
[ -x "$program" ] || fail "no $program"
demo_session
demo_xvfb 1024x640
demo_window_manager
socket=$XDG_RUNTIME_DIR/trv-launch/com.qv.QVUtility.sock

# The start-up check fails: the alert, no listener, and the end once it is
# answered.
mv "$apps/TRVPU Plugins" "$work/plugins-aside"
"$program" > "$work/failed.log" 2>&1 &
pid=$!
demo_track "$pid"
alert=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '.' 2>/dev/null | head -1) || true
[ -n "$alert" ] || fail "no alert of the failed start-up check came: $(cat "$work/failed.log")"
[ "$(xdotool getwindowname "$alert")" = "QV Utility" ] || fail "the alert is titled \"$(xdotool getwindowname "$alert")\""
[ ! -e "$socket" ] || fail "the application takes launch events although it cannot run"
xdotool windowfocus --sync "$alert" key Return
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the application did not end after its start-up alert"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the application ended with $status: $(cat "$work/failed.log")"
mv "$work/plugins-aside" "$apps/TRVPU Plugins"

# A scale factor of 1.5: the window (after the 3 s restore) stands on the
# screen whole.
QT_SCALE_FACTOR=1.5 "$program" > "$work/scaled.log" 2>&1 &
pid=$!
demo_track "$pid"
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^QV Utility$' 2>/dev/null | head -1) || true
[ -n "$window" ] || fail "no window at scale 1.5: $(cat "$work/scaled.log")"
[ -e "$socket" ] || fail "the running application takes no launch events"
sleep 2
read -r x y w h < <(xwininfo -id "$window" -frame |
  awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
[ "$y" -ge 0 ] && [ "$x" -ge 0 ] || fail "the window's corner stands off the screen at ($x, $y)"
[ $((y + h)) -le 640 ] && [ $((x + w)) -le 1024 ] || fail "the window ($x, $y, ${w}x$h) reaches past the screen"
xdotool windowfocus --sync "$window" key ctrl+q
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the application did not quit"
echo "installed QV Utility: the failed start ended after its alert; at scale 1.5 the window stands at ($x, $y) ${w}x$h"
