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

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

job_id() {  # the id in lp's "request id is QUEUE-N (1 file(s))"
  sed -n 's/^request id is .*-\([0-9]*\) .*/\1/p'
}

job_state() {
  ipptool -c -d job="$1" "$TRV_CUPSD_URI" "$job_state_test" 2>/dev/null | tail -n 1
}

wait_state() {  # job, state words (regex); up to 30 s
  local state=""
  for _ in $(seq 300); do
    state=$(job_state "$1")
    if [[ $state =~ $2 ]]; then echo "$state"; return 0; fi
    sleep 0.1
  done
  echo "$state"
  return 1
}

wait_log() {  # fixed text; up to 30 s
  for _ in $(seq 300); do
    grep -qF -- "$1" "$log" && return 0
    sleep 0.1
  done
  return 1
}

install -o root -g root -m 0755 "$backend" "$TRV_CUPSD_ROOT/lib/backend/trvtest"
lpadmin -p "$queue" -v "trvtest:$record" || fail "lpadmin refused the trvtest: device"

# Input with bytes of every range, many times what a pipe holds.
input=$TRV_CUPSD_ROOT/out/input.txt
for _ in $(seq 30000); do printf 'Disc label line with bytes \001\177\200\377 %s\n' "$RANDOM"; done > "$input"
chmod 0644 "$input"

# 1. The device ID in the job's log; the recorded data equals the input.
id=$(lp -d "$queue" -o document-format=text/plain "$input" | job_id)
[ -n "$id" ] || fail "lp gave no job id"
state=$(wait_state "$id" '^(completed|aborted|canceled)$') || fail "job $id did not end: $state"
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
state=$(wait_state "$id" '^(canceled|aborted|completed)$') || fail "the stalled job $id did not end: $state"
[ "$state" = canceled ] || fail "the stalled job $id ended $state"
wait_log "[Job $id] Cancelled after " || fail "the filter did not report the cancel"
sent=$(sed -n "s/.*\[Job $id\] Cancelled after \([0-9]*\) bytes.*/\1/p" "$log" | head -n 1)
[ -n "$sent" ] && [ "$sent" -lt "$(stat -c %s "$input")" ] || fail "the filter was not held up mid-job (sent $sent)"
wait_log "/lib/filter/trv-io-test-filter) exited with no errors." ||
  fail "the filter did not end by itself"

if [ "$failures" -ne 0 ]; then
  echo "---- error_log ----" >&2
  tail -n 200 "$log" >&2
  exit 1
fi
echo "IO scheduler test passed"
