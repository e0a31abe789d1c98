#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: the sample label to a disc
# printer through the real CUPS channels, with no simulator. The driver reads
# the printer's serial number from the device ID its backend gives over the
# side channel, and the serial number picks the flow file: a "Drell" printer
# gets the Brask flows, a "Drellmar" printer the Vorn flows, first in its
# stream. The label to the "Drell" printer must complete without an error line
# in the scheduler's log, and its stream, decoded by trv-pcl, must show the label inside the
# printable ring.
#   real-device-print-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
# shellcheck source=real-device.sh
source "$(dirname "$0")/real-device.sh" "$@"

# A "Drellmar" printer: its stream begins with the Vorn flows. Once they are
# there the job is cancelled (the whole page is the next job's).
flows=$bundle/Contents/Resources/FlowFiles/Quenby_Vorn_flows
use_device "serial=Drellmar0002"
id=$(lp -d disc "$input" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
for _ in $(seq 300); do
  [ "$(stat -c %s "$record" 2>/dev/null || echo 0)" -ge "$(stat -c %s "$flows")" ] && break
  grep -q "^E .*\[Job $id\]" "$log" && break
  sleep 0.1
done
cmp -s -n "$(stat -c %s "$flows")" "$flows" "$record" || fail "Drellmar0002: the stream does not begin with the Vorn flows"
cancel "$id"
state=$(wait_state "$id" "$job_ended") || fail "Drellmar0002: job $id did not end: $state"
# The scheduler names the job cancelled at once; its filter may still be
# ending it. A device changed before then makes the scheduler start the job
# again, and the next job waits behind it.
wait_no_job_processes || fail "Drellmar0002: processes of job $id remain: $(job_processes | tr '\n' ' ')"
grep -q "^E .*\[Job $id\]" "$log" && fail "Drellmar0002: errors in the log of job $id: $(grep "^E .*\[Job $id\]" "$log" | head -3)"
[ "$failures" -eq 0 ] || finish "$id"

# A "Drell" printer: the whole label, the Brask flows first.
flows=$bundle/Contents/Resources/FlowFiles/Quenby_Brask_flows
rm -f "$record"
use_device "serial=Drell0001"
id=$(lp -d disc "$input" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
[ "$state" = completed ] || fail "job $id ended $state"
if job_errors "$id" >/dev/null; then
  fail "errors in the log of job $id: $(job_errors "$id" | head -5)"
fi
grep -q "^D .*\[Job $id\] envp\[[0-9]*\]=\"TRV_DMF_SCENARIO=" "$log" && fail "the simulator was set"
[ "$failures" -eq 0 ] || finish "$id"
cmp -s -n "$(stat -c %s "$flows")" "$flows" "$record" || fail "the stream does not begin with the Brask flows"
ends_with_end_of_job "$record" || fail "the stream does not end with the end of job"

# The picture of the disc.
"$trv_pcl" --png "$root/out/disc" "$record" >"$root/out/listing.txt" 2>&1 || { echo "FAIL: trv-pcl: $(tail -3 "$root/out/listing.txt")"; exit 1; }
[ -e "$root/out/disc-page1-plane0.png" ] || { echo "FAIL: no picture of the disc"; exit 1; }
[ -e "$root/out/disc-page2-plane0.png" ] && fail "more than one page"
python3 "$here/probe-label.py" "$root"/out/disc-page1-plane*.png || failures=$((failures + 1))
finish "$id"
