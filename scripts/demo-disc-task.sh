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
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

demo_arguments OUT-FOLDER "$@"
demo_need_utility "$build/apps/disc-task/trv-disc-task-demo" \
  "$build/apps/disc-task/TRVPU Plugins/DiscPrintingSettingsTask.plugin/Contents/MacOS/DiscPrintingSettingsTask"
demo_work

cat > "$work/printer.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:Drell0042;S:0080c9808100000000C180024B82C00214;</string>
<key>model-info</key><dict><key>top-offset</key><integer>10</integer><key>left-offset</key><integer>-5</integer>
<key>inner-diameter</key><integer>360</integer><key>outer-diameter</key><integer>1180</integer></dict>
<key>data-channel</key><dict><key>record</key><string>$out/printer-record.prn</string></dict>
</dict></plist>
PLIST
demo_simulator "$work/printer.plist"

demo_display_programs
# The X keyboard library reads strings past their end as strict string
# checks count it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
demo_xvfb 1024x640
shot() { demo_shot "$out/$1"; }

"$build/apps/disc-task/trv-disc-task-demo" --answer-delay 1000 "$uri" "$tree/data/Utility/ModelConfigurations.plist" \
  2>"$work/task.err" &
task_pid=$!
demo_track "$task_pid"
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
demo_stop "$task_pid"
demo_stop "$simulator_pid"

# The same in QV Utility: an applications folder as installed (the
# launcher, the utility with its controllers schema and model
# configurations, the "TRVPU Plugins" beside them with the task's bundle);
# this time the simulated printer holds each settings answer back a second.
sed "s|$out/printer-record.prn|$out/utility-record.prn|" "$work/printer.plist" > "$work/utility-printer.plist"
demo_simulator "$work/utility-printer.plist" --answer-delay 400
apps=$work/Applications
demo_utility_bundle "$apps" '<key>CoreCompatibility</key><string>KLDCore-1</string>'
cp -r "$build/apps/disc-task/TRVPU Plugins/DiscPrintingSettingsTask.plugin" "$apps/TRVPU Plugins/"
demo_session
demo_window_manager
"$launcher" -uri "$uri"
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^${uri}$" | head -1) || true
[ -n "$window" ] || { echo "FAIL: no utility window"; exit 1; }
utility_pid=$(xdotool getwindowpid "$window")
demo_track "$utility_pid"
xdotool windowmove "$window" 0 0
# The task opens at once and reads the printer as it becomes ready: the
# progress sheet stands over the window while the answers come.
sheet=$(demo_other_window 100 0.1 "$window" --pid "$utility_pid")
[ -n "$sheet" ] || { echo "FAIL: no progress sheet in the utility"; exit 1; }
sleep 0.8
shot utility-disc-reading.png
for _ in $(seq 300); do xwininfo -id "$sheet" 2>/dev/null | grep -q IsViewable || break; sleep 0.1; done
sleep 1
shot utility-disc-read.png
grep -a -q 'INQUIRE DISCDIAMETERS' "$out/utility-record.prn" || { echo "FAIL: the utility did not read the printer"; exit 1; }
# The outer diameter, then the top offset, typed into their fields.
xdotool mousemove --window "$window" ${TRV_DEMO_OUTER_FIELD:-723 244} click --repeat 3 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 80 1100
xdotool mousemove --window "$window" ${TRV_DEMO_TOP_FIELD:-723 139} click --repeat 3 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 80 5
sleep 0.3
xdotool mousemove --window "$window" ${TRV_DEMO_APPLY:-746 552} click 1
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
