#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: the older driver's program,
# installed beside Platterline in the driver bundle and run by the scheduler
# through its ServerBin link filter/platterline-classic, prints the sample
# label with chosen options to trv-io-test-backend. The job must complete
# without an error line, and the recorded stream, decoded by trv-pcl, must
# show the label inside the printable ring.
#   classic-print-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
build=$1
backend=$2
trv_pcl=$3
label=$4
job_state_test=$5
# shellcheck source=../../../../driver/platterline/tests/scheduler/real-device.sh
source "$(dirname "$0")/../../../../driver/platterline/tests/scheduler/real-device.sh"

# The scheduler runs the filter by the link's name; the program finds its
# bundle from its own real path, behind the link.
classic=$(dirname "$installed_program")/platterline-classic
[ -x "$classic" ] || { echo "FAIL: no platterline-classic beside $installed_program"; exit 1; }
ln -sf "$classic" "$root/lib/filter/platterline-classic"
ppd=$root/out/classic.ppd
sed 's|^\*cupsFilter: .*|*cupsFilter: "application/pdf 0 platterline-classic"|' "$root/etc/ppd/disc.ppd" >"$ppd"
lpadmin -p disc -P "$ppd" || { echo "FAIL: lpadmin -P"; exit 1; }

id=$(lp -d disc -o MediaType=disc-glossy -o OutputMode=normal -o TRVColorMode=tintevar "$input" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
[ "$state" = completed ] || fail "job $id ended $state"
if job_errors "$id" >/dev/null; then
  fail "errors in the log of job $id: $(job_errors "$id" | head -5)"
fi
grep -q "\[Job $id\] Started filter .*/platterline-classic" "$log" ||
  fail "the scheduler did not run platterline-classic: $(grep "\[Job $id\] Started" "$log" | head -3)"
[ "$failures" -eq 0 ] || finish "$id"
ends_with_end_of_job "$record" || fail "the stream does not end with the end of job"

"$trv_pcl" --png "$root/out/disc" "$record" >"$root/out/listing.txt" 2>&1 || { echo "FAIL: trv-pcl: $(tail -3 "$root/out/listing.txt")"; exit 1; }
[ -e "$root/out/disc-page1-plane0.png" ] || { echo "FAIL: no picture of the disc"; exit 1; }
python3 "$here/probe-label.py" "$root"/out/disc-page1-plane*.png || failures=$((failures + 1))
finish "$id"
