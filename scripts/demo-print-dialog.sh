#!/usr/bin/env bash
# Demonstration: the print dialog of the disc printer's queue. A private
# scheduler serves the queue "disc" with the driver installed and the
# recording backend as its device; under a virtual X server
#   trv-print-dialog disc label.pdf
# opens, the inner and outer diameters 400 and 1100 are typed (xdotool),
# Save keeps them as the user's options of the queue and Print sends the
# label. The recorded stream, drawn by trv-pcl, must show the label inside
# the ring of 40 and 110 mm (probe-label.py), and the dialog opened again
# shows the saved values. Screenshots: OUT/dialog-typed.png,
# OUT/dialog-reopened.png; the printed disc OUT/disc-page1-plane1.png.
#   demo-print-dialog.sh BUILD-DIR OUT-FOLDER
# Needs root (the scheduler), unshare, Xvfb, xdotool and xwd; run it where
# port 8631 is free (in a network namespace of its own on a shared machine:
# unshare -n, with the loopback up).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

if [ -z "${TRV_DEMO_INSIDE:-}" ]; then
  demo_arguments OUT-FOLDER "$@"
  demo_need_programs "$build"/{apps/disc-settings/trv-print-dialog,testsupport/trv-io-test-backend,tools/trv-pcl}
  demo_need_tools Xvfb xdotool xwd unshare
  export TRV_DEMO_INSIDE=1 TRV_DEMO_BUILD=$build TRV_DEMO_OUT=$out
  exec unshare -m bash "$tree/testsupport/cupsd/private-cupsd.sh" --filter /bin/true \
    --ppd "$tree/driver/frontend/tests/scheduler/trv-test.ppd" \
    --env "TRV_DMF_SCENARIO=$tree/driver/platterline/tests/scheduler/idle-printer.plist" -- bash "$0"
fi

# The driver and the queue "disc" (disc-queue.sh sets root, out, label,
# add_disc_queue and the job helpers).
scheduler=$tree/driver/platterline/tests/scheduler
# shellcheck source=../driver/platterline/tests/scheduler/disc-queue.sh
source "$scheduler/disc-queue.sh" "$TRV_DEMO_BUILD" "$TRV_DEMO_BUILD/testsupport/trv-io-test-backend" \
  "$TRV_DEMO_BUILD/tools/trv-pcl" "$tree/data/samples/disc-label.pdf" \
  "$tree/driver/frontend/tests/scheduler/job-state.test"
record=$out/disc.prn
add_disc_queue disc "$record"

demo_work
demo_session
# The user's options land in the demonstration's own folders (root keeps
# them in the server root's lpoptions).
mkdir -p "$work/etc"
export CUPS_SERVERROOT=$work/etc
# The X keyboard library reads strings past their end as strict string
# checks count it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
demo_xvfb 800x600
dialog=$TRV_DEMO_BUILD/apps/disc-settings/trv-print-dialog
shot() { demo_shot "$TRV_DEMO_OUT/$1"; }

"$dialog" disc "$out/label.pdf" >"$work/dialog.out" 2>"$work/dialog.err" &
dialog_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Print' | head -1) || true
[ -n "$window" ] || { echo "FAIL: no dialog: $(head -c 3000 "$work/dialog.err")"; exit 1; }
xdotool windowmove "$window" 40 40
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 80 400
xdotool key Tab ctrl+a
xdotool type --delay 80 1100
xdotool key Tab
sleep 0.5
shot dialog-typed.png
# The buttons where this display draws them (Print, Cancel, Save).
xdotool mousemove --window "$window" 387 270 click 1
sleep 1
shot dialog-saved.png
xdotool mousemove --window "$window" 215 270 click 1
for _ in $(seq 200); do kill -0 "$dialog_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$dialog_pid" 2>/dev/null; then
  shot dialog-stuck.png
  kill "$dialog_pid"
  echo "FAIL: the dialog did not print"
  exit 1
fi
wait "$dialog_pid" || { echo "FAIL: the dialog did not print: $(cat "$work/dialog.err")"; exit 1; }
job=$(sed -n 's/^disc-//p' "$work/dialog.out")
[ -n "$job" ] || { echo "FAIL: no job"; exit 1; }
saved=$(find "$work" -name lpoptions | head -1)
[ -n "$saved" ] && grep TRVClippingDiameters "$saved" || { echo "FAIL: nothing saved"; exit 1; }
state=$(wait_state "$job" "$job_ended") || fail "job $job did not end: $state"
[ "$state" = completed ] || fail "job $job ended $state"
grep "\[Job $job\]" "$log" | grep -i 'TRVClippingDiameters\|diameter' | head -3 || true
"$trv_pcl" --png "$TRV_DEMO_OUT/disc" "$record" >"$TRV_DEMO_OUT/listing.txt" 2>&1 || fail "trv-pcl: $(tail -3 "$TRV_DEMO_OUT/listing.txt")"
python3 "$scheduler/probe-label.py" --ring 40 110 "$TRV_DEMO_OUT"/disc-page1-plane*.png || failures=$((failures + 1))

# Opened again: the saved values.
"$dialog" disc >/dev/null 2>"$work/dialog2.err" &
dialog_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Print' | head -1)
xdotool windowmove "$window" 40 40
sleep 1
shot dialog-reopened.png
kill "$dialog_pid" 2>/dev/null || true
wait "$dialog_pid" 2>/dev/null || true
[ "$failures" -eq 0 ] && echo "demo-print-dialog: all passed; screenshots in $TRV_DEMO_OUT"
exit "$failures"
