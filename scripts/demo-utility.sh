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
# where it was after 3 seconds, with its device, which the device model's
# discovery finds (the core's test plug-in announces the simulator's port)
# (utility-restored.png).
#   demo-utility.sh BUILD-DIR OUT-FOLDER
# Needs a build with tests (the simulator and the core's test plug-in of
# connection type "IP"), Xvfb, twm, xdotool, xwininfo and xwd
# (scripts/setup-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/.." && pwd)

[ $# -eq 2 ] || { echo "usage: demo-utility.sh BUILD-DIR OUT-FOLDER" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=$(realpath -m "$2")
mkdir -p "$out"
for program in "$build/apps/tools/BrisvoldLauncher" "$build/apps/qv-utility/qv-utility" \
  "$build/testsupport/trv-disc-printer-sim" \
  "$build/Frameworks/Core.framework/Contents/Resources/PlugIns/TestIPDevice.plugin/Contents/MacOS/TestIPDevice"; do
  [ -e "$program" ] || { echo "demo-utility: build $program first" >&2; exit 2; }
done
for tool in Xvfb twm xdotool xwininfo xwd; do
  command -v "$tool" >/dev/null || { echo "demo-utility: $tool missing (scripts/setup-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trv-demo-utility.XXXXXX)
xvfb_pid="" wm_pid="" simulator_pid="" utility_pid=""
stop() { [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null || true; }
cleanup() {
  stop "$utility_pid"
  stop "$simulator_pid"
  stop "$wm_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# The printer.
cat > "$work/scenario.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>device-id</key><string>MFG:Varnholt;MDL:Quenby;SN:DEMO1;</string></dict></plist>
PLIST
"$build/testsupport/trv-disc-printer-sim" "$work/scenario.plist" > "$work/simulator.out" &
simulator_pid=$!
for _ in $(seq 50); do [ -s "$work/simulator.out" ] && break; sleep 0.1; done
uri=$(head -1 "$work/simulator.out")
case "$uri" in socket://127.0.0.1:*/) ;; *) echo "demo-utility: the simulator did not start" >&2; exit 1 ;; esac

# The applications folder as installed.
apps=$work/Applications
utility="$apps/QV Utility.app/Contents"
mkdir -p "$apps/BrisvoldLauncher.app/Contents/MacOS" "$utility/MacOS" "$utility/Resources"
cp "$build/apps/tools/BrisvoldLauncher" "$apps/BrisvoldLauncher.app/Contents/MacOS/"
# The launcher starts the program of that name.
cp "$build/apps/qv-utility/qv-utility" "$utility/MacOS/QV Utility"
cp "$tree/apps/qv-utility/resources/ControllersSchema.plist" "$tree/data/Utility/ModelConfigurations.plist" \
  "$utility/Resources/"
cp -r "$tree/data/Utility/TRVPU Plugins" "$apps/"
cat > "$utility/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.qv.QVUtility</string><key>CFBundleExecutable</key><string>QV Utility</string><key>CFBundleName</key><string>QV Utility</string></dict></plist>
PLIST

mkdir -m 0700 "$work/runtime"
mkdir -p "$work/home"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
unset QT_QPA_PLATFORM
# An ASan build: the system libraries' own leaks (fontconfig, D-Bus) are
# not the programs'.
export LSAN_OPTIONS=suppressions=$tree/platform/appkit/tests/lsan-system.supp
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x640x24 -nolisten tcp &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
# A window manager draws the title bars; windows stand where they ask to.
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\n' > "$work/twmrc"
twm -display "$display" -f "$work/twmrc" 2>/dev/null &
wm_pid=$!
sleep 1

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

"$apps/BrisvoldLauncher.app/Contents/MacOS/BrisvoldLauncher" -uri "$uri"
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${uri}$" | head -1)
utility_pid=$(xdotool getwindowpid "$window" 2>/dev/null || pgrep -n -f "$utility/MacOS/QV Utility")
xdotool windowmove "$window" 120 90
sleep 2
xwd -root -display "$display" | python3 "$here/xwd-to-png.py" "$out/utility-window.png"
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
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$utility_pid" | head -1)
shown=$(date +%s.%N)
sleep 1
xwd -root -display "$display" | python3 "$here/xwd-to-png.py" "$out/utility-restored.png"
after=$(geometry "$window")
echo "demo-utility: started again, window \"$(xdotool getwindowname "$window")\" after" \
  "$(python3 -c "print(f'{$shown - $started:.1f}')") s at $after"
[ "${before% * *}" = "${after% * *}" ] || { echo "demo-utility: the window came back elsewhere" >&2; exit 1; }
echo "demo-utility: pictures in $out"
