#!/usr/bin/env bash
# Demonstration: the disc printing settings task on the simulated disc
# printer (trv-disc-printer-sim, its offsets and diameters from the
# scenario's model info), twice: in a window of its own
# (trv-disc-task-demo), then as the task bundle inside QV Utility, which
# the launcher starts for the printer's socket:// address.
# Each time, under a virtual X server, the task reads the printer as it
# becomes ready (each answer held back a second, so that the progress sheet
# shows), the outer diameter 1100 and the top offset 5 are typed and
# applied; the task reads the values back half a second later, and the
# simulator's record holds the stores. Screenshots: OUT/task-reading.png
# (the progress sheet), OUT/task-read.png, OUT/task-applied.png, and the
# same in QV Utility: OUT/utility-disc-reading.png, utility-disc-read.png,
# utility-disc-applied.png.
#   demo-disc-task.sh BUILD-DIR OUT-FOLDER
# Needs Xvfb, twm, xdotool, xwininfo and xwd.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$scripts/.." && pwd)
[ $# -eq 2 ] || { echo "usage: demo-disc-task.sh BUILD-DIR OUT-FOLDER" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
for program in testsupport/trv-disc-printer-sim apps/disc-task/trv-disc-task-demo apps/tools/BrisvoldLauncher \
  apps/qv-utility/qv-utility "apps/disc-task/TRVPU Plugins/DiscPrintingSettingsTask.plugin/Contents/MacOS/DiscPrintingSettingsTask" \
  Frameworks/Core.framework/Contents/Resources/PlugIns/TestIPDevice.plugin/Contents/MacOS/TestIPDevice; do
  [ -x "$build/$program" ] || { echo "demo-disc-task: build $program first" >&2; exit 2; }
done
for tool in Xvfb twm xdotool xwininfo xwd; do
  command -v "$tool" >/dev/null || { echo "demo-disc-task: $tool missing (scripts/setup-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trv-demo-disc-task.XXXXXX)
xvfb_pid=""
sim_pid=""
task_pid=""
wm_pid=""
utility_pid=""
cleanup() {
  for pid in "$utility_pid" "$task_pid" "$sim_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/printer.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:Drell0042;S:0080c9808100000000C180024B82C00214;</string>
<key>model-info</key><dict><key>top-offset</key><integer>10</integer><key>left-offset</key><integer>-5</integer>
<key>inner-diameter</key><integer>360</integer><key>outer-diameter</key><integer>1180</integer></dict>
<key>data-channel</key><dict><key>record</key><string>$out/printer-record.prn</string></dict>
</dict></plist>
PLIST
"$build/testsupport/trv-disc-printer-sim" "$work/printer.plist" >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
uri=$(head -1 "$work/sim.out")
[ -n "$uri" ] || { echo "FAIL: the simulated printer did not start"; exit 1; }

unset QT_QPA_PLATFORM
# An ASan build: the system libraries' own leaks (fontconfig, D-Bus) are
# not the programs', and the X keyboard library reads strings past their
# end as strict string checks count it.
export LSAN_OPTIONS=suppressions=$tree/platform/appkit/tests/lsan-system.supp
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# A display no other X server holds (other demonstrations may run beside).
for _ in $(seq 20); do
  number=$((200 + RANDOM % 300))
  [ -e "/tmp/.X$number-lock" ] && continue
  Xvfb ":$number" -screen 0 1024x640x24 -nolisten tcp 2>"$work/xvfb.err" &
  xvfb_pid=$!
  export DISPLAY=:$number
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  kill -0 "$xvfb_pid" 2>/dev/null && break
  xvfb_pid=""
done
[ -n "$xvfb_pid" ] || { echo "FAIL: no X server: $(cat "$work/xvfb.err")"; exit 1; }
shot() { xwd -root -display "$DISPLAY" | python3 "$scripts/xwd-to-png.py" "$out/$1"; }

"$build/apps/disc-task/trv-disc-task-demo" --answer-delay 1000 "$uri" "$tree/data/Utility/ModelConfigurations.plist" \
  2>"$work/task.err" &
task_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Disc Printing$' | head -1) || true
[ -n "$window" ] || { echo "FAIL: no task window: $(head -c 3000 "$work/task.err")"; exit 1; }
xdotool windowmove "$window" 20 20
# The page reads the printer half a second after it became active; each of
# the two answers takes a second.
sleep 1.5
shot task-reading.png
sleep 3
shot task-read.png
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 80 1100
xdotool key shift+Tab shift+Tab shift+Tab ctrl+a
xdotool type --delay 80 5
sleep 0.3
# Apply, where this display draws it (the page's bottom right).
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
xdotool mousemove --window "$window" $((${geometry%x*} - 50)) $((${geometry#*x} - 25)) click 1
# The write (two answers) and, half a second later, the read back: the
# third inquiry of the diameters, answered a second later.
for _ in $(seq 300); do
  [ "$(grep -a -c 'INQUIRE DISCDIAMETERS' "$out/printer-record.prn")" -ge 3 ] && break
  sleep 0.1
done
sleep 2
shot task-applied.png
grep -a -o '@PJL SET DISC[A-Z]*=-\?[0-9]*' "$out/printer-record.prn" | tr '\n' ' '
echo
grep -a -q '@PJL SET DISCOUTER=1100' "$out/printer-record.prn" || { echo "FAIL: the outer diameter was not stored"; exit 1; }
grep -a -q '@PJL SET DISCTOP=47' "$out/printer-record.prn" || { echo "FAIL: the top offset was not stored as 47/2400 inch"; exit 1; }
[ "$(grep -a -c 'INQUIRE DISCDIAMETERS' "$out/printer-record.prn")" -ge 3 ] || { echo "FAIL: no read back"; exit 1; }
kill "$task_pid" 2>/dev/null || true
wait "$task_pid" 2>/dev/null || true
task_pid=""
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=""

# The same in QV Utility: an applications folder as installed (the
# launcher, the utility with its controllers schema and model
# configurations, the "TRVPU Plugins" beside them with the task's bundle);
# this time the simulated printer holds each settings answer back a second.
sed "s|$out/printer-record.prn|$out/utility-record.prn|" "$work/printer.plist" > "$work/utility-printer.plist"
"$build/testsupport/trv-disc-printer-sim" --answer-delay 400 "$work/utility-printer.plist" >"$work/sim2.out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/sim2.out" ] && break; sleep 0.1; done
uri=$(head -1 "$work/sim2.out")
[ -n "$uri" ] || { echo "FAIL: the simulated printer did not start again"; exit 1; }
apps=$work/Applications
bundle="$apps/QV Utility.app/Contents"
mkdir -p "$apps/BrisvoldLauncher.app/Contents/MacOS" "$bundle/MacOS" "$bundle/Resources"
cp "$build/apps/tools/BrisvoldLauncher" "$apps/BrisvoldLauncher.app/Contents/MacOS/"
cp "$build/apps/qv-utility/qv-utility" "$bundle/MacOS/QV Utility"
cp "$tree/apps/qv-utility/resources/ControllersSchema.plist" "$tree/data/Utility/ModelConfigurations.plist" \
  "$bundle/Resources/"
cp -r "$tree/data/Utility/TRVPU Plugins" "$apps/"
cp -r "$build/apps/disc-task/TRVPU Plugins/DiscPrintingSettingsTask.plugin" "$apps/TRVPU Plugins/"
cat > "$bundle/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.qv.QVUtility</string><key>CFBundleExecutable</key><string>QV Utility</string><key>CFBundleName</key><string>QV Utility</string><key>CoreCompatibility</key><string>KLDCore-1</string></dict></plist>
PLIST
mkdir -m 0700 "$work/runtime"
mkdir -p "$work/home"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
# A window manager draws the title bars; windows stand where they ask to.
printf 'RandomPlacement\nUsePPosition "on"\nNoGrabServer\n' > "$work/twmrc"
twm -display "$DISPLAY" -f "$work/twmrc" 2>/dev/null &
wm_pid=$!
sleep 1
"$apps/BrisvoldLauncher.app/Contents/MacOS/BrisvoldLauncher" -uri "$uri"
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${uri}$" | head -1) || true
[ -n "$window" ] || { echo "FAIL: no utility window"; exit 1; }
utility_pid=$(xdotool getwindowpid "$window")
xdotool windowmove "$window" 0 0
# The task opens at once and reads the printer as it becomes ready: the
# progress sheet stands over the window while the answers come.
sheet=""
for _ in $(seq 100); do
  sheet=$(xdotool search --onlyvisible --pid "$utility_pid" 2>/dev/null | grep -vx "$window" | head -1 || true)
  [ -n "$sheet" ] && break
  sleep 0.1
done
[ -n "$sheet" ] || { echo "FAIL: no progress sheet in the utility"; exit 1; }
sleep 0.8
shot utility-disc-reading.png
for _ in $(seq 300); do xwininfo -id "$sheet" 2>/dev/null | grep -q IsViewable || break; sleep 0.1; done
sleep 1
shot utility-disc-read.png
grep -a -q 'INQUIRE DISCDIAMETERS' "$out/utility-record.prn" || { echo "FAIL: the utility did not read the printer"; exit 1; }
# The outer diameter, then the top offset, typed into their fields.
xdotool mousemove --window "$window" ${TRV_DEMO_OUTER_FIELD:-723 224} click --repeat 3 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 80 1100
xdotool mousemove --window "$window" ${TRV_DEMO_TOP_FIELD:-723 120} click --repeat 3 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 80 5
sleep 0.3
xdotool mousemove --window "$window" ${TRV_DEMO_APPLY:-746 533} click 1
# The stores, then the read back: the time from the last store's request
# to the next inquiry (the store's answer takes its second, then the task
# waits half a second).
after_store() { python3 - "$out/utility-record.prn" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
at = data.rfind(b"@PJL SET DISCOUTER")
print(1 if at >= 0 and data.find(b"INQUIRE DISCOFFSETS", at) >= 0 else 0)
PY
}
stored="" read_back=""
for _ in $(seq 400); do
  [ -z "$stored" ] && grep -a -q '@PJL SET DISCOUTER' "$out/utility-record.prn" && stored=$(date +%s.%N)
  [ -n "$stored" ] && [ "$(after_store)" = 1 ] && { read_back=$(date +%s.%N); break; }
  sleep 0.05
done
[ -n "$read_back" ] || { echo "FAIL: no read back in QV Utility after the store"; exit 1; }
gap=$(python3 -c "print(round($read_back - $stored, 2))")
echo "demo-disc-task: QV Utility read the values back ${gap} s after it sent the last store"
python3 -c "import sys; sys.exit(0 if $gap >= 0.8 else 1)" ||
  { echo "FAIL: the read back came sooner than the store's answer and half a second"; exit 1; }
sleep 3
shot utility-disc-applied.png
grep -a -o '@PJL SET DISC[A-Z]*=-\?[0-9]*' "$out/utility-record.prn" | tr '\n' ' '
echo
grep -a -q '@PJL SET DISCOUTER=1100' "$out/utility-record.prn" || { echo "FAIL: QV Utility did not store the outer diameter"; exit 1; }
grep -a -q '@PJL SET DISCTOP=47' "$out/utility-record.prn" || { echo "FAIL: QV Utility did not store the top offset"; exit 1; }
echo "demo-disc-task: all passed; screenshots in $out"
