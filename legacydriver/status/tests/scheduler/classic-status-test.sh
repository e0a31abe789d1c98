#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh: trv-io-test-backend plays
# the disc printer, answering each device-ID request with the next status of
# a series (idle, the pen lid open, an ink supply out, idle again), and the
# queue's filter runs the older build's status path with its reporter. The
# queue shows the open cover, then the empty ink, then neither. Each of the
# two errors holds for three of the filter's looks (two seconds apart), so
# that a busy machine's slow lpstat still sees it.
# Arguments: the trv-io-test-backend program, the series of device IDs, the
# ipptool file that asks for a job's state.
set -uo pipefail
backend=$1
series=$2
job_state_test=$3
queue=$TRV_CUPSD_QUEUE
log=$TRV_CUPSD_ERROR_LOG
failures=0

# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$(dirname "$0")/../../../../testsupport/cupsd/job-helpers.sh"
# shellcheck source=status-series.sh
source "$(dirname "$0")/status-series.sh"

install -o root -g root -m 0755 "$backend" "$TRV_CUPSD_ROOT/lib/backend/trvtest"
series_case "$queue" /usr/share/cups/data/default-testpage.pdf "$series" "$TRV_CUPSD_ROOT/out/record" \
  cover-open marker-supply-empty
id=$series_job
# The empty ink's marker reason, as the filter wrote it.
grep -qE "\[Job $id\] STATE: \+ ?marker-supply-empty" "$log" || fail "no marker-supply-empty state line"
grep -qF "[Job $id] classic status steps done, last event 0/1" "$log" || fail "the filter did not see the printer recover"

if [ "$failures" -ne 0 ]; then
  echo "--- error_log ---" >&2
  grep -aE "Job $id|trvtest" "$log" | grep -avE "cupsdSetBusyState|Send-Document|Notify" | tail -n 80 >&2
fi
exit "$failures"
