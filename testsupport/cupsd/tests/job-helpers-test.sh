#!/usr/bin/env bash
# Runs inside private-cupsd.sh: the job helpers against what cupsd really
# writes. A queue whose filter writes an error line and exits 1 (the
# scheduler stops such a job, "processing-stopped"): wait_state with
# $job_ended returns at once with that state, and job_errors finds the
# filter's line as cupsd logs it ("E [date] [Job N] ..."). A job that
# completes has no error lines. A slow job that keeps making news is waited
# for past the quiet limit; a silent one is given up after it.
#   job-helpers-test.sh JOB_STATE_TEST PPD
set -uo pipefail
job_state_test=$1
ppd=$2
log=$TRV_CUPSD_ERROR_LOG
root=$TRV_CUPSD_ROOT
failures=0
here=$(dirname "$0")
# shellcheck source=../job-helpers.sh
source "$here/../job-helpers.sh"

sed 's/^\*cupsFilter: .*/*cupsFilter: "application\/pdf 0 failing-filter.sh"/' "$ppd" >"$root/failing.ppd"
lpadmin -p failing -E -v "file:///dev/null" -P "$root/failing.ppd" || { echo "FAIL: lpadmin"; exit 1; }
printf '%%PDF-1.4\n%%%%EOF\n' >"$root/out/doc.pdf"
chmod 0644 "$root/out/doc.pdf"

id=$(lp -d failing "$root/out/doc.pdf" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
start=$SECONDS
state=$(wait_state "$id" "$job_ended") || fail "the failed job $id did not reach an end state: $state"
[ "$state" = processing-stopped ] || fail "the failed job $id is $state, not processing-stopped"
[ $((SECONDS - start)) -lt 10 ] || fail "the wait took $((SECONDS - start)) s"
job_errors "$id" | grep -q "\] \[Job $id\] seeded failure of the test filter$" ||
  fail "job_errors does not find the filter's error line: $(grep "\[Job $id\]" "$log" | grep -i error | head -3)"
cancel "$id" 2>/dev/null

# A job that takes longer than the quiet limit but writes a line a second
# ends the wait completed; one that says nothing as long ends it unfinished,
# soon after the limit.
sed 's/^\*cupsFilter: .*/*cupsFilter: "application\/pdf 0 pacing-filter.sh"/' "$ppd" >"$root/pacing.ppd"
lpadmin -p pacing -E -v "file:///dev/null" -P "$root/pacing.ppd" || { echo "FAIL: lpadmin pacing"; exit 1; }
quiet=$wait_quiet_seconds
wait_quiet_seconds=4
id=$(lp -d pacing -o ticks=9 "$root/out/doc.pdf" | job_id)
state=$(wait_state "$id" '^completed$') || fail "the ticking job $id was given up: $state"
id=$(lp -d pacing -o silent=12 "$root/out/doc.pdf" | job_id)
wait_state "$id" '^processing$' >/dev/null || fail "the silent job $id did not start"
start=$SECONDS
state=$(wait_state "$id" '^completed$') && fail "the silent job $id was waited for until it ended"
[ $((SECONDS - start)) -lt 9 ] || fail "the silent job $id was given up after $((SECONDS - start)) s, not about 4"
cancel "$id" 2>/dev/null
wait_quiet_seconds=$quiet

# A job of the fixture's own queue (its filter prints) has none.
id=$(lp -d "$TRV_CUPSD_QUEUE" "$root/out/doc.pdf" | job_id)
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
errors=$(job_errors "$id")
[ -z "$errors" ] || fail "error lines for a job that printed: $errors"

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
