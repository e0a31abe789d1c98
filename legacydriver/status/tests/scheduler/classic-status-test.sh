#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh: trv-io-test-backend plays
# the disc printer, answering each device-ID request with the next status of
# a series (idle, the pen lid open, an ink supply out, idle again), and the
# queue's filter runs the older build's status path with its reporter. The
# queue shows the open cover, then the empty ink, then neither.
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

wait_for() {  # seconds, command...: until the command succeeds
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

alerts() { lpstat -l -p "$queue" 2>/dev/null | grep "Alerts:"; }
cover_open() { alerts | grep -q "cover-open"; }
ink_empty() { alerts | grep -q "marker-supply-empty" && ! cover_open; }
neither() { ! alerts | grep -qE "cover-open|marker-supply"; }

install -o root -g root -m 0755 "$backend" "$TRV_CUPSD_ROOT/lib/backend/trvtest"
install -m 0644 "$series" "$TRV_CUPSD_ROOT/out/series"
lpadmin -p "$queue" -v "trvtest:$TRV_CUPSD_ROOT/out/record?device-ids=$TRV_CUPSD_ROOT/out/series" ||
  fail "lpadmin refused the trvtest: device"

id=$(lp -d "$queue" /usr/share/cups/data/default-testpage.pdf | job_id)
[ -n "$id" ] || fail "lp gave no job id"

wait_for 30 cover_open || fail "no open cover: $(lpstat -l -p "$queue" 2>&1)"
wait_for 15 ink_empty || fail "no empty ink after the cover: $(lpstat -l -p "$queue" 2>&1)"
# The empty ink's marker reason, as the filter wrote it.
grep -qE "\[Job $id\] STATE: \+ ?marker-supply-empty" "$log" || fail "no marker-supply-empty state line"
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
[ "$state" = completed ] || fail "job $id ended $state"
wait_for 5 neither || fail "an alert stayed: $(lpstat -l -p "$queue" 2>&1)"
grep -qF "[Job $id] classic status steps done, last event 0/1" "$log" || fail "the filter did not see the printer recover"

if [ "$failures" -ne 0 ]; then
  echo "--- error_log ---" >&2
  grep -aE "Job $id|trvtest" "$log" | grep -avE "cupsdSetBusyState|Send-Document|Notify" | tail -n 80 >&2
fi
exit "$failures"
