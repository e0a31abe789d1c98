#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The main job's print, run by scripts/main.sh inside
# testsupport/cupsd/private-cupsd.sh, itself in a mount namespace of its own
# (unshare -m): installs the built driver into the private scheduler, makes
# the queue "disc" of the disc printer with a recording backend as its
# device, prints the sample label with `lp`, waits for the job to end and
# decodes the recorded stream into pictures of the printed disc. Writes
# into OUT: disc.prn (the stream), listing.txt (its commands),
# disc-page<P>-plane<K>.png, job.log (the scheduler's lines of the job) and
# summary.txt, which it also prints.
#   print-label.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF OUT
set -euo pipefail
build=$1
backend=$2
trv_pcl=$3
label=$4
out=$5
root=$TRV_CUPSD_ROOT
here=$(dirname "$0")
# shellcheck source=../driver/platterline/tests/scheduler/install-driver.sh
source "$here/../driver/platterline/tests/scheduler/install-driver.sh"
# shellcheck source=../testsupport/cupsd/job-helpers.sh
source "$here/../testsupport/cupsd/job-helpers.sh"
job_state_test=$here/../driver/frontend/tests/scheduler/job-state.test

# The queue's PPD names the filter by its installed path under /opt/Printers;
# in this namespace the staged /opt stands over the system's.
mount --bind "$stage/opt" /opt

# Only the disc printer's queue: the fixture's own queue goes.
lpadmin -x "$TRV_CUPSD_QUEUE"
install -o root -g root -m 0755 "$backend" "$root/lib/backend/trvtest"
record=$root/out/disc.prn
lpadmin -p disc -E -v "trvtest:$record" -m "$uri"
export TRV_CUPSD_URI=ipp://127.0.0.1:${CUPS_SERVER##*:}/printers/disc

cp "$label" "$root/out/label.pdf"
chmod 0644 "$root/out/label.pdf"
start=$(date +%s%N)
id=$(lp -d disc -t "disc label" "$root/out/label.pdf" | job_id)
[ -n "$id" ] || { echo "main: lp gave no job id" >&2; exit 1; }
# A label takes seconds; a best-quality page on a slow machine under a
# minute. Two minutes bound the wait.
state=""
for _ in $(seq 1200); do
  state=$(job_state "$id")
  [[ $state =~ $job_ended ]] && break
  sleep 0.1
done
tenths=$((($(date +%s%N) - start) / 100000000))

grep "\[Job $id\]" "$TRV_CUPSD_ERROR_LOG" > "$out/job.log" || true
rm -f "$out"/disc-page*.png "$out/disc.prn" "$out/listing.txt"
[ -f "$record" ] && cp "$record" "$out/disc.prn"
decoded=no
if [ -s "$out/disc.prn" ] && "$trv_pcl" --png "$out/disc" "$out/disc.prn" > "$out/listing.txt" 2>&1; then
  decoded=yes
fi

# The summary: what a newcomer reads first.
png_size() {  # "W x H, RGB" or "W x H, N-bit grey" from the PNG header
  local w0 w1 w2 w3 h0 h1 h2 h3 depth type
  read -r w0 w1 w2 w3 h0 h1 h2 h3 depth type < <(od -An -tu1 -j16 -N10 "$1")
  echo "$((w0 << 24 | w1 << 16 | w2 << 8 | w3)) x $((h0 << 24 | h1 << 16 | h2 << 8 | h3)), $(
    [ "$type" = 2 ] && echo RGB || echo "$depth-bit grey")"
}
bytes=$(stat -c %s "$out/disc.prn" 2>/dev/null || echo 0)
commands=$(grep -c '^ *[0-9]' "$out/listing.txt" 2>/dev/null || echo 0)
pictures=("$out"/disc-page*-plane*.png)
[ -e "${pictures[0]}" ] || pictures=()
# grep finds no line in a clean job's log: that is no failure.
errors=$({ log=$out/job.log job_errors "$id" || true; } | wc -l)
{
  echo "== The sample label printed through a private cupsd on 127.0.0.1:${CUPS_SERVER##*:}"
  echo "queue:        disc, driver $uri, device the recording backend"
  echo "job:          disc-$id $state after $((tenths / 10)).$((tenths % 10)) s, $errors error lines (\"E [...]\") in its log"
  echo "stream:       $bytes bytes, $commands commands (listing.txt)"
  echo "planes:       ${#pictures[@]} decoded"
  for p in ${pictures[@]+"${pictures[@]}"}; do
    echo "              $(basename "$p"): $(png_size "$p")"
  done
} | tee "$out/summary.txt"

if [ "$state" != completed ]; then
  echo "main: the job did not complete; its lines of the scheduler's log:" >&2
  grep -v "^D .*\(envp\|argv\)\[" "$out/job.log" | tail -20 >&2
  exit 1
fi
[ "$decoded" = yes ] || { echo "main: the stream does not decode: $(tail -3 "$out/listing.txt")" >&2; exit 1; }
