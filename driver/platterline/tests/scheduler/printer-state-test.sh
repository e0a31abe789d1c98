#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m, with the plug-in's simulator
# playing no-disc-then-disc.plist: a printer without a disc in the tray for
# the job's first status updates, then with one. While the job waits the
# queue shows the printer's state ("Alerts: media-empty" in lpstat -l -p,
# printer-state-reasons), the page is not yet printed; then the disc is
# there, the alert clears and the job completes with the whole label.
#   printer-state-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
here=$(dirname "$0")
# shellcheck source=disc-queue.sh
source "$here/disc-queue.sh"

add_disc_queue disc "$out/disc.prn"
export TRV_CUPSD_URI=ipp://127.0.0.1:${CUPS_SERVER##*:}/printers/disc

alerted() { lpstat -l -p disc 2>/dev/null | grep -q "Alerts:.*media-empty"; }
# The rasterizer may render the page while the job waits for the printer;
# the page is not handed on to the printer before the disc is there.
page_printed() { grep -q "\[Job $id\] PAGE: " "$log"; }

id=$(lp -d disc "$out/label.pdf" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }

seen=""
for _ in $(seq 300); do  # 30 s
  if alerted; then
    seen=$(lpstat -l -p disc 2>&1)
    page_printed && fail "job $id went on without a disc: its page was printed"
    break
  fi
  [[ $(job_state "$id") =~ $job_ended ]] && break
  sleep 0.1
done
if [ -n "$seen" ]; then
  grep -q "printer disc now printing disc-$id" <<<"$seen" || fail "the queue does not show job $id: $seen"
  reasons=$(ipptool -tv "$TRV_CUPSD_URI" get-printer-attributes.test 2>&1 | grep "printer-state-reasons")
  grep -q "media-empty" <<<"$reasons" || fail "printer-state-reasons: $reasons"
else
  fail "no media-empty alert while job $id waited: $(lpstat -l -p disc 2>&1)"
fi

# The disc arrives after a few seconds; the job then prints its page.
for _ in 1 2 3 4; do  # 60 s
  state=$(wait_state "$id" "$job_ended") && break
done
[ "$state" = completed ] || fail "job $id ended ${state:-no state}"
# The scheduler may show the job completed a moment before it has taken the
# printer's last state lines in: the alert must be gone within seconds.
for _ in $(seq 50); do  # 10 s
  alerted || break
  sleep 0.2
done
alerted && fail "the alert stayed after the job: $(lpstat -l -p disc 2>&1)"
grep -q "\[Job $id\] STATE: - media-empty" "$log" || fail "job $id did not clear media-empty"
if job_errors "$id" >/dev/null; then
  fail "errors in the log of job $id: $(job_errors "$id" | head -5)"
fi
"$trv_pcl" "$out/disc.prn" >"$out/listing.txt" 2>&1 || fail "trv-pcl: $(tail -3 "$out/listing.txt")"
grep -q "@PJL EOJ" "$out/listing.txt" || fail "the stream has no end of job"
grep -q "page 1 row" "$out/listing.txt" || fail "the stream has no page"

if [ "$failures" -ne 0 ]; then
  grep -E "\[Job $id\] (STATE|ERROR|Started filter)" "$log" | tail -20
  exit "$failures"
fi
echo "all passed"
