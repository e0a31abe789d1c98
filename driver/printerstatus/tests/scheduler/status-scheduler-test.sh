#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh: a job whose filter runs the
# status steps over the plug-in's simulator, playing a printer without a
# disc that recovers. While the disc is missing the queue shows the alert
# and the printer's marker levels; once it recovers the alert is gone.
# Argument: the ipptool test of the printer's state.
set -uo pipefail
state_test=$1
queue=$TRV_CUPSD_QUEUE
log=$TRV_CUPSD_ERROR_LOG
failures=0
# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$(dirname "$0")/../../../../testsupport/cupsd/job-helpers.sh"

alerted() { lpstat -l -p "$queue" 2>/dev/null | grep -q "Alerts:.*media-empty"; }
not_alerted() { ! alerted; }
job_done() { lpstat -W completed -o "$queue" 2>/dev/null | grep -q "$queue-$id"; }

id=$(lp -d "$queue" /usr/share/cups/data/default-testpage.pdf | job_id)
[ -n "$id" ] || fail "lp gave no job id"

wait_for 15 alerted || fail "no media-empty alert: $(lpstat -l -p "$queue" 2>&1)"
attributes=$(ipptool -tv "$TRV_CUPSD_URI" "$state_test" 2>&1)
grep -q "printer-state-reasons.*media-empty" <<<"$attributes" || fail "no state reason: $attributes"
grep -q "marker-levels (1setOf integer) = 37,64" <<<"$attributes" || fail "no marker levels: $attributes"
grep -q "marker-names (1setOf nameWithoutLanguage) = Black,Tri-color" <<<"$attributes" ||
  fail "no marker names: $attributes"

wait_for 40 job_done || fail "job $id did not complete"
wait_for 5 not_alerted || fail "the alert stayed: $(lpstat -l -p "$queue" 2>&1)"
grep -qF "status steps done, last event 0/1" "$log" || fail "the filter did not see the printer recover"

if [ "$failures" -ne 0 ]; then
  echo "--- error_log ---" >&2
  grep -E "trv-status-filter|STATE:|ATTR:|Job $id" "$log" | tail -n 60 >&2
fi
exit "$failures"
