#!/usr/bin/env bash
# Demonstration: the utility's window of a simulated disc printer, its menus,
# and the last session brought back. Two simulated printers
# (trv-disc-printer-sim) serve loopback ports, which the device model's
# discovery finds (the core's test plug-in announces them). Under a virtual
# X server the launcher, copied into its bundle beside a "QV Utility.app"
# that holds the utility, its controllers schema and model configurations
# (and the "TRVPU Plugins" beside them), runs
#   BrisvoldLauncher -uri socket://127.0.0.1:PORT/
# for the first printer. The device window is moved and photographed
# (utility-window.png: its title, the devices pane listing both printers,
# 241 pixels to the divider), then its application menu
# (utility-application-menu.png: About, Preferences, Hide and Quit named
# after the application) and its View menu (utility-view-menu.png: Hide
# Devices, Search, Hide Toolbar, All Tasks and the printer's tasks) are
# opened and photographed over the window, and the utility quits (Ctrl+Q).
# The pictures are of the whole screen, as a user of twm sees it. Started again
# with no launch event, it brings its window back after 3 seconds (the
# registered start-up choice reopens the last session) with its top-left
# corner where it was, for the first printer (its title), with both
# printers listed (utility-restored.png). The simulated model has no tasks
# of its own here beyond the disc task of the shipped configuration.
#   demo-utility.sh BUILD-DIR OUT-FOLDER
# Needs a build with tests (the simulator and the core's test plug-in of
# connection type "IP"), Xvfb, twm, xdotool, xwininfo and xwd
# (scripts/setup-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

demo_arguments OUT-FOLDER "$@"
demo_need_utility
demo_work

# The printer.
cat > "$work/scenario.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>device-id</key><string>MFG:Varnholt;MDL:Quenby;SN:DEMO1;</string></dict></plist>
PLIST
demo_simulator "$work/scenario.plist"
first=$uri
sed 's/DEMO1/DEMO2/' "$work/scenario.plist" > "$work/scenario2.plist"
demo_simulator "$work/scenario2.plist"
second=$uri
uri=$first
# Both printers announced to the device model's discovery, at once.
port() { local p=${1#socket://127.0.0.1:}; echo "${p%/}"; }
export TRV_TEST_IP_LISTENERS="$(port "$first")@0,$(port "$second")@0"

# The applications folder as installed.
demo_utility_bundle "$work/Applications"

demo_session
demo_xvfb 1024x640
demo_window_manager

# Where the window stands, and the columns from its left edge to the first
# divider-coloured pixel of its middle row in the picture.
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'; }
devices_width() {
  python3 - "$1" $2 <<'PY'
import struct, sys, zlib
path, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
data = open(path, "rb").read()
width, height = struct.unpack(">II", data[16:24])
pos, idat = 8, b""
while pos < len(data):
    size, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + size]
    pos += 12 + size
rows = zlib.decompress(idat)
row = y + h * 2 // 3
line = rows[row * (1 + 3 * width) + 1:(row + 1) * (1 + 3 * width)]
for column in range(x, x + w):
    if tuple(line[3 * column:3 * column + 3]) == (192, 192, 192):
        print(column - x)
        break
else:
    print("none")
PY
}

demo_launch_utility -uri "$uri"
demo_window 30 "the device" --name "^${uri}$"
xdotool windowmove "$window" 120 90
sleep 2
demo_shot "$out/utility-window.png"
before=$(geometry "$window")
echo "demo-utility: window \"$(xdotool getwindowname "$window")\" at $before (x y width height)," \
  "devices pane $(devices_width "$out/utility-window.png" "$before") pixels wide"

# The menus: the application menu (the first of the bar), then the View
# menu two to its right, each photographed open over the window (the whole
# screen).
menu_shot() {
  local popup
  sleep 2
  popup=$(demo_other_window 20 0.2 "$window" --pid "$utility_pid" --classname '.')
  [ -n "$popup" ] || { echo "demo-utility: no menu opened" >&2; exit 1; }
  demo_shot "$1"
}
read -r wx wy _ _ <<< "$before"
xdotool windowfocus --sync "$window"
xdotool mousemove "$((wx + 30))" "$((wy + 12))" click 1
menu_shot "$out/utility-application-menu.png"
xdotool key Right Right
menu_shot "$out/utility-view-menu.png"
xdotool key Escape Escape
sleep 0.5

# Quit, and start again without a launch event.
xdotool windowfocus --sync "$window" key ctrl+q
for _ in $(seq 100); do kill -0 "$utility_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$utility_pid" 2>/dev/null && { echo "demo-utility: the utility did not quit" >&2; exit 1; }
wait "$utility_pid" 2>/dev/null || true
started=$(date +%s.%N)
"$utility/MacOS/QV Utility" &
utility_pid=$!
demo_track "$utility_pid"
demo_window 30 "the restarted utility" --pid "$utility_pid"
shown=$(date +%s.%N)
sleep 1
demo_shot "$out/utility-restored.png"
after=$(geometry "$window")
title=$(xdotool getwindowname "$window")
echo "demo-utility: started again, window \"$title\" after" \
  "$(python3 -c "print(f'{$shown - $started:.1f}')") s at $after"
[ "${before% * *}" = "${after% * *}" ] || { echo "demo-utility: the window came back elsewhere" >&2; exit 1; }
[ "$title" = "$uri" ] || { echo "demo-utility: the window came back without its device" >&2; exit 1; }
echo "demo-utility: pictures in $out"
