#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: the printer's backend dies
# in the middle of a job (no simulator). The job must stop with a reason
# that `lpstat -l` shows for it, or the queue must stop with one that
# `lpstat -l -p` shows; nothing may hang: no filter of the job remains.
#   real-device-dies-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
# shellcheck source=real-device.sh
source "$(dirname "$0")/real-device.sh" "$@"

use_device "die-after=20000"
id=$(lp -d disc "$input" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
wait_log "[Job $id] trv-io-test-backend dies after 20000 bytes" || fail "the backend did not die"

# The job ends, waits to be sent again, or waits in a stopped queue: 15 s
# (times the factor).
stopped() { lpstat -p disc 2>/dev/null | grep -q "disabled"; }
deadline=$((SECONDS + 15 * wait_factor))
while [ "$SECONDS" -lt "$deadline" ]; do
  state=$(job_state "$id")
  [[ $state =~ ^(aborted|canceled|completed|processing-stopped|pending-held)$ ]] && break
  [ "$state" != processing ] && stopped && break
  sleep 0.2
done
[ "$state" = completed ] && fail "job $id completed though its printer died"
[[ $state =~ ^(pending|processing)$ ]] && ! stopped && fail "job $id is still $state"
wait_no_job_processes || fail "processes of the job remain: $(job_processes | tr '\n' ' ')"

# The reason, where the user looks for it: the job's status in lpstat -l,
# the driver's error as the queue's message in lpstat -l -p.
job_status=$(lpstat -l -o disc | sed -n "/^disc-$id /,/^disc-/s/^\s*Status: //p" | head -n 1)
[ -n "$job_status" ] || fail "lpstat -l shows no status for job $id: $(lpstat -l -o disc | tr '\n\t' '  ')"
queue_message=$(lpstat -l -p disc | sed -n '2p' | sed 's/^\s*//')
echo "job $id: $state, \"$job_status\"; queue: \"$queue_message\""
grep -qE "^E .*\[Job $id\] .*\(code -9783\)" "$log" || fail "the driver did not report the failed write as an error"
grep -qE "\[Job $id\] PID [0-9]* \(.*/Platterline\) stopped with status 1\." "$log" || fail "the driver did not end with status 1"
[[ $queue_message == *"(code -9783)"* ]] || fail "lpstat -l -p does not show the driver's error: \"$queue_message\""

# With no job running, the queue's state reasons are none of the driver's:
# what it reported for the job that is gone is withdrawn.
reasons=$(lpstat -l -p disc | sed -n 's/^\s*Alerts: //p')
[[ $reasons == *com.trv.* ]] && fail "the queue keeps the driver's reasons of a job that is gone: $reasons"

finish "$id"
