#!/usr/bin/env bash
# Runs inside private-cupsd.sh: a job's "PPD:" line (trv-defaults-filter
# keeps a driver default) changes the queue's PPD.
set -uo pipefail
log=$TRV_CUPSD_ERROR_LOG
job_state_test=$(dirname "$0")/../../../frontend/tests/scheduler/job-state.test
source "$(dirname "$0")/../../../../testsupport/cupsd/job-helpers.sh"
queue=$TRV_CUPSD_QUEUE
failures=0
ppd=$TRV_CUPSD_ROOT/etc/ppd/$queue.ppd
grep -q '^\*QVLastCanceledJobTimeStamp:' "$ppd" && fail "the queue PPD has the default before the job"
id=$(lp -d "$queue" /usr/share/cups/data/default-testpage.pdf | job_id)
[ -n "$id" ] || fail "lp gave no job id"
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
[ "$state" = completed ] || fail "job $id ended $state"
# The scheduler rewrites the PPD after the job.
for _ in $(seq 50); do
  grep -q '^\*QVLastCanceledJobTimeStamp: 1234.500000$' "$ppd" && break
  sleep 0.1
done
grep -q '^\*QVLastCanceledJobTimeStamp: 1234.500000$' "$ppd" || fail "the queue PPD was not changed: $(grep -i QVLast "$ppd"; grep -i 'PPD:' "$TRV_CUPSD_ERROR_LOG" | tail -3)"
[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
