#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh: puts trv-io-test-backend in
# place of the queue's file: device and prints through trv-io-test-filter,
# which builds the driver's IO chain for DEVICE_URI. Checks that the device
# ID read through the side channel shows in the job's log, that the backend
# recorded exactly the input, and that a job whose printer stops reading
# ends when it is cancelled. Arguments: the trv-io-test-backend program, the
# ipptool file that asks for a job's state.
set -uo pipefail
backend=$1
job_state_test=$2
log=$TRV_CUPSD_ERROR_LOG
queue=$TRV_CUPSD_QUEUE
record=$TRV_CUPSD_ROOT/out/record
failures=0

# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$(dirname "$0")/../../../../testsupport/cupsd/job-helpers.sh"

install -o root -g root -m 0755 "$backend" "$TRV_CUPSD_ROOT/lib/backend/trvtest"
lpadmin -p "$queue" -v "trvtest:$record" || fail "lpadmin refused the trvtest: device"

# Input with bytes of every range, many times what a pipe holds.
input=$TRV_CUPSD_ROOT/out/input.txt
for _ in $(seq 30000); do printf 'Disc label line with bytes \001\177\200\377 %s\n' "$RANDOM"; done > "$input"
chmod 0644 "$input"

# 1. The device ID in the job's log; the recorded data equals the input.
id=$(lp -d "$queue" -o document-format=text/plain "$input" | job_id)
[ -n "$id" ] || fail "lp gave no job id"
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
[ "$state" = completed ] || fail "job $id ended $state"
wait_log "[Job $id] Device ID: MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;" || fail "no device ID in the job's log"
grep -qF "[Job $id] Opened AIOThreadedUSBInterfaceFactory for AIOInterfaceFactory Generic on trvtest:$record" "$log" ||
  fail "the chain was not built for the Generic connection"
cmp -s "$input" "$record" || fail "the recorded data differs from the input ($(stat -c %s "$record") bytes)"

# 2. The printer stops reading: the filter waits; a cancel ends the job, and
#    the filter ends by itself.
rm -f "$record"
id=$(lp -d "$queue" -o document-format=text/plain -o trv-backend=stall "$input" | job_id)
wait_log "[Job $id] trv-io-test-backend stops reading after" || fail "the backend did not stall"
sleep 1
state=$(job_state "$id")
[ "$state" = processing ] || fail "the stalled job $id is $state, not processing"
cancel "$id"
state=$(wait_state "$id" "$job_ended") || fail "the stalled job $id did not end: $state"
[ "$state" = canceled ] || fail "the stalled job $id ended $state"
# The filter hears the cancel, or finds the backend gone first (-9783); either
# way it ends by itself, held up mid-job.
ended="\[Job $id\] (Cancelled|Write failed) after ([0-9]*) bytes"
for _ in $(seq $((150 * wait_factor))); do grep -qE "$ended" "$log" && break; sleep 0.1; done
sent=$(sed -nE "s/.*$ended.*/\2/p" "$log" | head -n 1)
[ -n "$sent" ] || fail "the filter reported neither the cancel nor the printer gone"
[ -n "$sent" ] && [ "$sent" -lt "$(stat -c %s "$input")" ] || fail "the filter was not held up mid-job (sent $sent)"
if ! grep -qF "[Job $id] Cancelled after " "$log"; then
  grep -qE "\[Job $id\] Write failed after [0-9]* bytes: .*\(code -9783\)" "$log" || fail "the write failed otherwise"
fi
exit_report="\[Job $id\] PID [0-9]* \(.*/trv-io-test-filter\) +(exited with no errors|stopped with status 1)\."
for _ in $(seq $((150 * wait_factor))); do grep -qE "$exit_report" "$log" && break; sleep 0.1; done
grep -qE "$exit_report" "$log" || fail "the filter did not end by itself"

if [ "$failures" -ne 0 ]; then
  echo "---- error_log ----" >&2
  tail -n 200 "$log" >&2
  exit 1
fi
echo "IO scheduler test passed"
