#!/usr/bin/env bash
# Sheets and pop-up menus as the screen shows them under a window manager
# without compositing (twm), on a virtual X server:
# - a sheet begun as its window is shown, before the window manager has
#   placed the window, stands centred under the window's title once the
#   window is placed;
# - the screen's picture as the demonstrations take it (demo_shot: the X
#   server's framebuffer) shows the sheet and its button's open menu where
#   they stand, each pixel as in the window's own picture.
#   sheets-on-screen.sh SHEET-WINDOW-PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
for tool in Xvfb twm xdotool xwininfo xwd python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing (scripts/setup-deps.sh)"; exit 77; }
done
# shellcheck source=../../../../scripts/demo-lib.sh
source "$here/../../../../scripts/demo-lib.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

demo_work
demo_session
demo_xvfb 1024x640
demo_window_manager

# X Y WIDTH HEIGHT of a window's picture on the screen.
place() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF}
                           /Height:/{h=$NF} END{print x, y, w, h}'
}
# The screen where WINDOW stands against its own picture (NAME.png each).
same_on_screen() {
  local window=$1 name=$2 x y differing total
  demo_shot "$work/$name-screen.png"
  demo_window_shot "$window" "$work/$name.png"
  read -r x y _ _ < <(place "$window")
  read -r differing total < <(python3 "$here/same-pixels.py" "$work/$name-screen.png" "$work/$name.png" "$x" "$y")
  [ "$differing" -eq 0 ] || fail "the screen shows $differing of the $total pixels of the $name otherwise than its own picture"
}

"$program" > "$work/program.log" 2>&1 &
pid=$!
demo_track "$pid"
demo_window 30 "the window" --all --pid "$pid" --name '^Sheet host$'
host=$window
demo_window 30 "the sheet" --all --pid "$pid" --name '^Sheet$'
sheet=$window
# The pointer away from both: the framebuffer holds its picture too.
xdotool mousemove 1020 636
sleep 1

read -r hx hy hw _ < <(place "$host")
read -r sx sy sw sh < <(place "$sheet")
# Where the sheet was asked to stand is the corner of its frame: its own
# picture stands up to the frame's border (2 pixels in twm) further in.
near() { [ "$1" -ge "$2" ] && [ "$1" -le $(($2 + 4)) ]; }
near "$sx" $((hx + (hw - sw) / 2)) && near "$sy" "$hy" ||
  fail "the sheet stands at ($sx, $sy), not centred under the title of its window at ($hx, $hy) ${hw} wide"
same_on_screen "$sheet" sheet

# The button's menu, opened by a click, then the pointer away again.
xdotool mousemove --window "$sheet" 80 135 click 1 mousemove 1020 636
popup=""
for _ in $(seq 50); do
  popup=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx -e "$host" -e "$sheet" | head -1 || true)
  [ -n "$popup" ] && break
  sleep 0.1
done
[ -n "$popup" ] || fail "the sheet's button opened no menu"
sleep 0.5
same_on_screen "$popup" menu
read -r px py pw ph < <(place "$popup")
echo "sheet at ($sx, $sy) ${sw}x$sh under its window at ($hx, $hy), menu at ($px, $py) ${pw}x$ph: both on the screen as drawn"
