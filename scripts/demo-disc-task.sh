#!/usr/bin/env bash
# Demonstration: the disc printing settings task on the simulated disc
# printer (trv-disc-printer-sim, its offsets and diameters from the
# scenario's model info). Under a virtual X server the task reads the
# printer as it becomes ready (each answer held back a second, so that the
# progress sheet shows), the outer diameter 1100 and the top offset 5 are
# typed and applied; the task reads the values back half a second later,
# and the simulator's record holds the stores. Screenshots:
# OUT/task-reading.png (the progress sheet), OUT/task-read.png,
# OUT/task-applied.png.
#   demo-disc-task.sh BUILD-DIR OUT-FOLDER
# Needs Xvfb, xdotool and xwd.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$scripts/.." && pwd)
[ $# -eq 2 ] || { echo "usage: demo-disc-task.sh BUILD-DIR OUT-FOLDER" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
for program in testsupport/trv-disc-printer-sim apps/disc-task/trv-disc-task-demo; do
  [ -x "$build/$program" ] || { echo "demo-disc-task: build $program first" >&2; exit 2; }
done
for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "demo-disc-task: $tool missing (scripts/setup-deps.sh)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/trv-demo-disc-task.XXXXXX)
xvfb_pid=""
sim_pid=""
task_pid=""
cleanup() {
  for pid in "$task_pid" "$sim_pid" "$xvfb_pid"; do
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
  Xvfb ":$number" -screen 0 640x400x24 -nolisten tcp 2>"$work/xvfb.err" &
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
echo "demo-disc-task: all passed; screenshots in $out"
