#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: a job cancelled while its
# page goes to a slow printer (the backend reads at a few kilobytes a second,
# no simulator). The job must end "canceled"; the stream must end with the
# printer's end of job, which the backend still takes after the cancel as a
# real one does; no filter or backend of the job may remain, and no
# temporary file.
#   real-device-cancel-test.sh BUILD_TREE BACKEND LABEL_PDF JOB_STATE_TEST
set -uo pipefail
build=$1
backend=$2
label=$3
job_state_test=$4
# shellcheck source=real-device.sh
source "$(dirname "$0")/real-device.sh"

temporary=$root/spool/tmp
before=$(ls -A "$temporary")
use_device "rate=8192"
id=$(lp -d disc "$input" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }

# Into the page: the printer has taken the job's start and some rows.
for _ in $(seq 300); do
  [ "$(stat -c %s "$record" 2>/dev/null || echo 0)" -ge 32768 ] && break
  sleep 0.1
done
size=$(stat -c %s "$record" 2>/dev/null || echo 0)
[ "$size" -ge 32768 ] || { echo "FAIL: the page did not start within 30 s ($size bytes)"; exit 1; }
state=$(job_state "$id")
[ "$state" = processing ] || { echo "FAIL: job $id is $state before the cancel"; exit 1; }
cancel "$id"
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end after the cancel: $state"
[ "$state" = canceled ] || fail "job $id ended $state"
wait_no_job_processes || fail "processes of the job remain: $(job_processes | tr '\n' ' ')"
ends_with_end_of_job "$record" || fail "the stream does not end with the end of job"
after=$(ls -A "$temporary")
[ "$after" = "$before" ] || fail "temporary files left: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"
job_errors "$id" >/dev/null && fail "errors in the log: $(job_errors "$id" | head -3)"

finish "$id"
