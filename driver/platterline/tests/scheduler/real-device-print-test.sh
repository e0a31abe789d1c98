#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: the sample label to a disc
# printer through the real CUPS channels, with no simulator. The driver reads
# the printer's serial number from the device ID its backend gives over the
# side channel, and the serial number picks the flow file: a "Drell" printer
# gets the Brask flows, a "Drellmar" printer the Vorn flows, first in its
# stream. Each job must complete without an "ERROR:" line; the first
# stream, decoded by trv-pcl, must show the label inside the printable ring.
#   real-device-print-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
build=$1
backend=$2
trv_pcl=$3
label=$4
job_state_test=$5
root=$TRV_CUPSD_ROOT
log=$TRV_CUPSD_ERROR_LOG
failures=0
here=$(dirname "$0")
# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$here/../../../../testsupport/cupsd/job-helpers.sh"
# shellcheck source=real-device.sh
source "$here/real-device.sh"

for case in Drell0001:Quenby_Brask_flows Drellmar0002:Quenby_Vorn_flows; do
  serial=${case%%:*}
  flows=$bundle/Contents/Resources/FlowFiles/${case#*:}
  rm -f "$record"
  use_device "serial=$serial"
  id=$(lp -d disc "$input" | job_id)
  [ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
  state=$(wait_state "$id" '^(completed|aborted|canceled|stopped)$') || fail "$serial: job $id did not end: $state"
  [ "$state" = completed ] || fail "$serial: job $id ended $state"
  if grep -q "^E .*\[Job $id\]" "$log" || grep -q "\[Job $id\] ERROR:" "$log"; then
    fail "$serial: errors in the log of job $id: $(grep "\[Job $id\].*ERROR" "$log" | head -5)"
  fi
  grep -q "^D .*\[Job $id\] envp\[[0-9]*\]=\"TRV_DMF_SCENARIO=" "$log" && fail "$serial: the simulator was set"
  if [ "$failures" -ne 0 ]; then
    grep "\[Job $id\]" "$log" | grep -v "^D .*\(envp\|argv\)\[" | tail -40
    exit "$failures"
  fi
  cmp -s -n "$(stat -c %s "$flows")" "$flows" "$record" || fail "$serial: the stream does not begin with ${case#*:}"
  ends_with_end_of_job "$record" || fail "$serial: the stream does not end with the end of job"
done

# The picture of the last job.
"$trv_pcl" --png "$root/out/disc" "$record" >"$root/out/listing.txt" 2>&1 || { echo "FAIL: trv-pcl: $(tail -3 "$root/out/listing.txt")"; exit 1; }
[ -e "$root/out/disc-page1-plane0.png" ] || { echo "FAIL: no picture of the disc"; exit 1; }
[ -e "$root/out/disc-page2-plane0.png" ] && fail "more than one page"
python3 "$here/probe-label.py" "$root"/out/disc-page1-plane*.png || failures=$((failures + 1))

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
