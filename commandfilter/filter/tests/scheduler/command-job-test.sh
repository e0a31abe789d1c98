#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh: the queue's filter for
# command jobs is trvcommandfilter, linked into the scheduler's filter folder
# as an installed one is (the bundle beside it is the build tree's, with the
# test executor plug-ins), and its device is trv-io-test-backend as the
# backend of "riousbprint". A command file's job completes with one result
# line per command in the log, the supply levels from the test plug-in's
# fixture, and the closing packet recorded when the device ID lists NVL;
# nothing when it does not. A command no executor runs fails the job with
# an error naming it while the others still run, and supply levels an
# executor answers as "ATTR:" lines become the queue's marker attributes.
# Arguments: the trvcommandfilter program, the trv-io-test-backend program,
# the ipptool file that asks for a job's state.
set -uo pipefail
program=$1
backend=$2
job_state_test=$3
log=$TRV_CUPSD_ERROR_LOG
queue=$TRV_CUPSD_QUEUE
failures=0

# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$(dirname "$0")/../../../../testsupport/cupsd/job-helpers.sh"

ln -sf "$program" "$TRV_CUPSD_ROOT/lib/filter/trvcommandfilter"
install -o root -g root -m 0755 "$backend" "$TRV_CUPSD_ROOT/lib/backend/riousbprint"
commands=$TRV_CUPSD_ROOT/out/cmds
printf '#CUPS-COMMAND\nClean all\nReportLevels\n' > "$commands"
chmod 0644 "$commands"
packet='24 00 10 00 00 07 00 01 00 00 00 ff ff ff ff 24'

# run LANGUAGES: prints the job's recorded bytes in hexadecimal.
run() {
  local record=$TRV_CUPSD_ROOT/out/record-$1 id state
  lpadmin -p "$queue" -v "riousbprint://$record?cmd=$1" || fail "lpadmin refused the riousbprint: device"
  id=$(lp -d "$queue" "$commands" | job_id)
  [ -n "$id" ] || { fail "lp gave no job id"; return; }
  state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
  [ "$state" = completed ] || fail "job $id ended $state"
  wait_log "[Job $id] Clean all done (Clean all, service none)" || fail "job $id: no line of Clean all"
  # The scheduler's log escapes the quotes of a filter's line.
  wait_log "[Job $id] ReportLevels [\\\"K=40%\\\" \\\"C=75%\\\" \\\"M=12%\\\"]" || fail "job $id: no levels"
  [ "$(grep -acF "[Job $id] Clean all done" "$log")" -eq 1 ] || fail "job $id: Clean all reported more than once"
  [ "$(grep -acF "[Job $id] ReportLevels [" "$log")" -eq 1 ] || fail "job $id: ReportLevels reported more than once"
  job_errors "$id" >&2 && fail "job $id logged errors"
  [ -f "$record" ] || fail "job $id: the backend recorded nothing at all"
  recorded=$(od -An -tx1 -v "$record" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
}

run NVL,PJL
[ "$recorded" = "$packet" ] || fail "recorded '$recorded', not the closing packet"
run PCL,PJL
[ -z "$recorded" ] || fail "a printer without NVL got '$recorded'"

# A command no executor runs, between two that run.
here=$(dirname "$0")
printf '#CUPS-COMMAND\nClean all\nFly away\nReportMarkers\n' > "$commands"
lpadmin -p "$queue" -v "riousbprint://$TRV_CUPSD_ROOT/out/record-bad?cmd=PJL" || fail "lpadmin refused the device"
id=$(lp -d "$queue" "$commands" | job_id)
if [ -z "$id" ]; then
  fail "lp gave no job id"
else
  state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
  [ "$state" != completed ] || fail "job $id with a command no executor runs completed"
  # The scheduler logs a filter's error line as its own error of the job.
  job_errors "$id" | grep -qF 'Invalid printer command \"Fly away\".' ||
    fail "job $id: no error naming the command"
  wait_log "[Job $id] Clean all done (Clean all, service none)" || fail "job $id: Clean all did not run"
  # ipptool -c: a header line, then the values (quotes inside a text come
  # with backslashes).
  message=$(ipptool -c -d job="$id" "$TRV_CUPSD_URI" "$here/job-message.test" 2>&1 | tail -n 1)
  grep -qE 'Invalid printer command [\\"]+Fly away[\\"]+\.' <<<"$message" ||
    fail "job $id: the scheduler's message of the job does not name the command: $message"
  markers=$(ipptool -c "$TRV_CUPSD_URI" "$here/printer-markers.test" 2>&1 | tail -n 1)
  [ "$markers" = '"K,C,M","40,75,12"' ] ||
    fail "the queue's markers are not the executor's supply levels: $markers"
fi

if [ "$failures" -ne 0 ]; then
  echo "---- error_log ----" >&2
  tail -n 200 "$log" >&2
  exit 1
fi
echo "Command job scheduler test passed"
