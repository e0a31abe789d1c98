#!/usr/bin/env bash
# Demonstration: the utility opens the window of a simulated disc printer.
# The simulated printer (trv-disc-printer-sim) serves a loopback port; under
# a virtual X server the launcher, copied into its bundle beside a "QV
# Utility.app" that holds the utility, its controllers schema and model
# configurations (and the "TRVPU Plugins" beside them), runs
#   BrisvoldLauncher -uri socket://127.0.0.1:PORT/
# The device window is moved, photographed (utility-window.png: its title
# and the devices pane, 241 pixels to the divider) and the utility quits
# (Ctrl+Q). Started again with no launch event, it brings its window back
# after 3 seconds with its top-left corner where it was, for its device
# (its title), which the device model's discovery finds (the core's test
# plug-in announces the simulator's port) (utility-restored.png). The
# device list then holds that one device, so the window comes back without
# its devices pane, sized to its tasks pane (a window's size is not kept);
# the simulated model has no tasks, so that pane says "No device selected",
# in both pictures.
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

# Quit, and start again without a launch event.
xdotool windowfocus --sync "$window" key ctrl+q
for _ in $(seq 100); do kill -0 "$utility_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$utility_pid" 2>/dev/null && { echo "demo-utility: the utility did not quit" >&2; exit 1; }
wait "$utility_pid" 2>/dev/null || true
started=$(date +%s.%N)
TRV_TEST_IP_LISTENERS="${uri#socket://127.0.0.1:}" && TRV_TEST_IP_LISTENERS="${TRV_TEST_IP_LISTENERS%/}@0"
TRV_TEST_IP_LISTENERS=$TRV_TEST_IP_LISTENERS "$utility/MacOS/QV Utility" &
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
