#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh: a job's options, sent with
# lp -o to trv-test-filter, reach the filter's option argument as cupsd
# writes it; that text, made a job ticket and read into the fixture model's
# job settings by trv-classic-ticket, gives each option's setting.
# Arguments: the trv-classic-ticket program, the fixture repository, the
# ipptool request for a job's state.
set -uo pipefail
tool=$1
repository=$2
TRV_SCHEDULER_JOB_STATE_TEST=$3
log=$TRV_CUPSD_ERROR_LOG
queue=$TRV_CUPSD_QUEUE
failures=0
job_state_test=$TRV_SCHEDULER_JOB_STATE_TEST

# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$(dirname "$0")/../../../../testsupport/cupsd/job-helpers.sh"

pdf=/usr/share/cups/data/default-testpage.pdf
id=$(lp -d "$queue" -o trv-test=options -o media=Custom.4.5x6.25in -o sides=two-sided-long-edge -o landscape \
  -o number-up=2 -o MediaType=matte-disc -o OutputMode=best -o CutMedia=None -o TRVDuplex=TRVDuplexNoTumble \
  -o QVSaturation=3 -o QVMirrorFlip=true -o "note='a \"b\" c'" "$pdf" | job_id)
[ -n "$id" ] || fail "lp gave no job id"
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
[ "$state" = completed ] || fail "job $id ended $state"

# The filter's argv[5] as cupsd logs it, each quote and backslash with a
# backslash before it.
line=$(grep -F "[Job $id] argv[5]=\"" "$log" | head -n 1)
[ -n "$line" ] || fail "no argv[5] of job $id in the log"
text=${line#*argv\[5\]=\"}
text=${text%\"}
text=$(sed -e 's/\\\(.\)/\1/g' <<<"$text")
for option in 'media=Custom.4.5x6.25in' 'number-up=2' 'TRVDuplex=TRVDuplexNoTumble' 'note=a\ \"b\"\ c'; do
  grep -qF -- "$option" <<<"$text" || fail "argv[5] lacks $option: $text"
done
grep -qxF 'note=a "b" c' "$TRV_CUPSD_DEVICE" || fail "the child lost the quoted value: $(cat "$TRV_CUPSD_DEVICE")"

out=$(ASAN_OPTIONS=detect_leaks=0 "$tool" --model "$repository" Ticket_Fixture "$text" 2>&1) ||
  fail "trv-classic-ticket failed: $out"
grep -qF '<string>a "b" c</string>' <<<"$out" || fail "the ticket lost the quoted value: $(grep -A1 note <<<"$out") (from $line)"
expected='settings that differ from their defaults:
  QVApplicationSettingsLocked: False -> True
  QVPaperType: plain -> Matte-Disc
  QVPhysicalPaperSize: letter -> custom
  QVPrintQuality: normal -> best
  TRVDuplex: None -> DuplexNoTumble
  QVTumbleMode: 0 -> 2
  QVSaturation: -1 -> 3
  QVPageOrientation: Portrait -> Landscape
  QVCutMedia: False -> True
  QVMirrorFlip: False -> True
job-state: 5'
settings=$(sed -n '/^settings that differ/,$p' <<<"$out")
[ "$settings" = "$expected" ] || fail "the settings differ: $settings (from $line)"

if [ "$failures" -ne 0 ]; then
  echo "---- error_log ----" >&2
  tail -n 100 "$log" >&2
  exit 1
fi
echo "ticket options test passed"
