#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh: prints through the private
# scheduler with trv-test-filter and checks what the filter saw and what the
# scheduler made of its reports. Arguments: this folder, the trv-test-filter
# program.
set -uo pipefail
here=$1
filter=$2
log=$TRV_CUPSD_ERROR_LOG
queue=$TRV_CUPSD_QUEUE
failures=0

job_state_test=$here/job-state.test
# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$(dirname "$0")/../../../../testsupport/cupsd/job-helpers.sh"

pdf=/usr/share/cups/data/default-testpage.pdf
named="$TRV_CUPSD_ROOT/out/My \"Disc\" label.pdf"
cp "$pdf" "$named"
chmod 0644 "$named"

# 1. A PDF through pdftoraster, a child of the filter chain.
id=$(lp -d "$queue" "$pdf" | job_id)
[ -n "$id" ] || fail "lp gave no job id"
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
[ "$state" = completed ] || fail "job $id ended $state"
expect_log "[Job $id] Validated job $id of root on $queue (CUPS version 0x242, fonts /usr/share/cups/fonts)" "the validated job"
expect_log "[Job $id] Opened the queue PPD of TRV Test Disc" "the queue PPD"
# cupsd writes a filter's quotes as \".
expect_log "[Job $id] argv[0]=\\\"$queue\\\"" "the child's argv"
expect_log "[Job $id] argv[6]=\\\"$TRV_CUPSD_ROOT/spool/d0000$id-001\\\"" "the child's file argument"
expect_log "[Job $id] envp[13]=\\\"CFProcessPath=$TRV_CUPSD_ROOT/lib/filter/pdftoraster\\\"" "the child's process path"
expect_log "[Job $id] Started filter: $TRV_CUPSD_ROOT/lib/filter/pdftoraster PID " "the start report"
expect_log "/lib/filter/pdftoraster)  exited with no errors." "the exit report"
expect_log "] voluntary  switches: " "the resource report"
grep -q "Copied [1-9][0-9]* bytes; chain status 0" "$log" || fail "no raster was copied"
head -c 4 "$TRV_CUPSD_DEVICE" | grep -qE '^(RaS|3SaR)' || fail "the device got no CUPS raster"

attributes=$(ipptool -tv "$TRV_CUPSD_URI" "$here/printer-state.test" 2>&1)
grep -q "printer-state-reasons.*com.trv.test-report" <<<"$attributes" || fail "no state reason: $attributes"
grep -q "marker-levels (integer) = 42" <<<"$attributes" || fail "no marker level: $attributes"
grep -q "marker-names (nameWithoutLanguage) = TRVTestInk" <<<"$attributes" || fail "no marker name: $attributes"

# 2. A document name holding a quote and a blank reaches the child unchanged.
id=$(lp -d "$queue" -o trv-test=options "$named" | job_id)
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
grep -qxF 'document-name-supplied=My "Disc" label.pdf' "$TRV_CUPSD_DEVICE" ||
  fail "the child's options lost the document name: $(cat "$TRV_CUPSD_DEVICE")"
grep -qxF 'mode=options' "$TRV_CUPSD_DEVICE" || fail "the child's options lack the mode"

# 3. Cancel during a slow child: relayed SIGTERM, the child's end reported,
#    no process left.
id=$(lp -d "$queue" -o trv-test=slow "$pdf" | job_id)
wait_log "[Job $id] Started filter: $TRV_CUPSD_ROOT/lib/filter/trv-test-child PID " || fail "the slow child did not start"
child=$(sed -n "s/.*\[Job $id\] Started filter: .*trv-test-child PID \([0-9]*\) .*/\1/p" "$log" | head -n 1)
# The filter's "INFO:" line is the printer's state message while it prints.
printer=$(lpstat -l -p "$queue")
grep -qF "TRV test filter printing job $id" <<<"$printer" || fail "no printer state message: $printer"
cancel "$id"
state=$(wait_state "$id" "$job_ended") || fail "job $id was not cancelled: $state"
[ "$state" = canceled ] || fail "job $id ended $state"
wait_log "[Job $id] Inercepted signal 15 for PID " || fail "no relayed SIGTERM"
wait_log "[Job $id] PID $child ($TRV_CUPSD_ROOT/lib/filter/trv-test-child)  terminated on signal 15!" ||
  fail "no exit report of the cancelled child"
for _ in $(seq 50); do kill -0 "$child" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$child" 2>/dev/null; then fail "the child $child is still running"; fi

# 4. AJob::CancelJob cancels a held job.
id=$(lp -d "$queue" -H hold "$pdf" | job_id)
state=$(job_state "$id")
[ "$state" = pending-held ] || fail "job $id is $state, not held"
env -i PATH=/usr/bin:/bin CHARSET=utf-8 LANG=en_US.UTF-8 PPD="$TRV_CUPSD_ROOT/etc/ppd/$queue.ppd" \
  CUPS_SERVERROOT="$TRV_CUPSD_ROOT/etc" TMPDIR=/tmp CUPS_DATADIR=/usr/share/cups CUPS_SERVER=127.0.0.1 \
  IPP_PORT="${CUPS_SERVER##*:}" CONTENT_TYPE=application/pdf PRINTER="$queue" DEVICE_URI="file://$TRV_CUPSD_DEVICE" \
  TRV_TEST_CANCEL=1 ASAN_OPTIONS=detect_leaks=0 "$filter" "$id" root title 1 "" ||
  fail "the cancelling filter failed"
state=$(wait_state "$id" '^canceled$') || fail "held job $id was not cancelled: $state"

if [ "$failures" -ne 0 ]; then
  echo "---- error_log ----" >&2
  tail -n 200 "$log" >&2
  exit 1
fi
echo "scheduler test passed"
