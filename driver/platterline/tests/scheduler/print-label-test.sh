#!/usr/bin/env bash
# Runs inside private-cupsd.sh: the whole print path as a user meets it. The
# driver is installed into the scheduler's ServerBin, a queue of the disc
# printer gets a recording backend as its device, and the sample label PDF
# goes through the scheduler, pdftoraster and Platterline into the printer's
# stream. The job must complete without an error line in the scheduler's log, and the stream,
# decoded by trv-pcl, must show the label inside the printable ring: colour
# where the label has colour, white in the hole and outside the disc.
# Runs under unshare -m (see disc-queue.sh).
#   print-label-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
here=$(dirname "$0")
# shellcheck source=disc-queue.sh
source "$here/disc-queue.sh"

record=$out/disc.prn
add_disc_queue disc "$record"
export TRV_CUPSD_URI=ipp://127.0.0.1:${CUPS_SERVER##*:}/printers/disc

id=$(lp -d disc "$root/out/label.pdf" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
# A label takes a few seconds; wait_state bounds the wait.
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
[ "$state" = completed ] || fail "job $id ended $state"
if job_errors "$id" >/dev/null; then
  fail "errors in the log of job $id: $(job_errors "$id" | head -5)"
fi
if [ "$failures" -ne 0 ]; then
  grep "\[Job $id\]" "$log" | grep -v "^D .*\(envp\|argv\)\[" | tail -40
  exit "$failures"
fi

[ -s "$record" ] || { echo "FAIL: nothing recorded"; exit 1; }
"$trv_pcl" --png "$root/out/disc" "$record" >"$root/out/listing.txt" 2>&1 || { echo "FAIL: trv-pcl: $(tail -3 "$root/out/listing.txt")"; exit 1; }
[ -e "$root/out/disc-page1-plane0.png" ] || { echo "FAIL: no picture of the disc"; exit 1; }
[ -e "$root/out/disc-page2-plane0.png" ] && fail "more than one page"
python3 "$here/probe-label.py" "$root"/out/disc-page1-plane*.png || failures=$((failures + 1))

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
