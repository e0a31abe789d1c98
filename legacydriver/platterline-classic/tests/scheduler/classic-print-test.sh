#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: the older driver's program,
# installed beside Platterline in the driver bundle and run by the scheduler
# through its ServerBin link filter/platterline-classic, with
# trv-io-test-backend as the printer. One scheduler, in turn:
# - the queue is made from the PPD the program's own GETPPD writes;
# - the sample label with chosen options completes without an error line;
#   the recorded stream, decoded by trv-pcl, shows the label inside the
#   printable ring and carries the chosen media type's and quality's
#   commands; an option naming the raw dump setting writes no dump;
# - the printer's cover, opened and then closed during a job, shows as the
#   printer's message in lpstat -l -p, and then no more;
# - a PDF cut short ends the program with status 1, the reason and the
#   internal error its status holds;
# - a cancel while the printer takes the stream slowly ends the job
#   "canceled" with a whole stream, no process and no temporary file left;
# - a printer that dies mid-job stops the job with status 1, nothing hangs.
#   classic-print-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
# shellcheck source=../../../../driver/platterline/tests/scheduler/real-device.sh
source "$(dirname "$0")/../../../../driver/platterline/tests/scheduler/real-device.sh" "$@"
scheduler_tests=$(dirname "$0")
# shellcheck source=../../../status/tests/scheduler/status-series.sh
source "$scheduler_tests/../../../status/tests/scheduler/status-series.sh"

# The scheduler runs the filter by the link's name; the program finds its
# bundle from its own real path, behind the link.
classic=$(dirname "$installed_program")/platterline-classic
[ -x "$classic" ] || { echo "FAIL: no platterline-classic beside $installed_program"; exit 1; }
ln -sf "$classic" "$root/lib/filter/platterline-classic"
ppd=$root/out/classic.ppd
printf 'GETPPD Varnholt_Quenby -filter "application/vnd.cups-pdf 0 platterline-classic" -o %s\nEXIT\n' "$ppd" |
  ASAN_OPTIONS=detect_leaks=0 "$classic" server -nostatus -manufacturer Varnholt \
    -icc-root "$bundle/Contents/Resources/ICCProfiles" "$bundle/Contents/Resources/XMLData" >/dev/null ||
  { echo "FAIL: GETPPD"; exit 1; }
grep -qx '\*cupsFilter: "application/vnd.cups-pdf 0 platterline-classic"' "$ppd" || { echo "FAIL: GETPPD wrote no filter line"; exit 1; }
# The filter is the scheduler's link, not one of the system's filters.
cupstestppd -I filters "$ppd" >"$root/out/cupstestppd.txt" 2>&1 ||
  { echo "FAIL: cupstestppd: $(grep -E 'FAIL|WARN' "$root/out/cupstestppd.txt" | head -5 | tr '\n' ' ')"; exit 1; }
lpadmin -p disc -P "$ppd" || { echo "FAIL: lpadmin -P"; exit 1; }

# Glossy discs at the best quality (neither the default), in colour; the
# raw dump asked for in both spellings a job option may take.
id=$(lp -d disc -o MediaType=disc-glossy -o OutputMode=best -o TRVColorMode=tintevar -o QVDumpRawImage=true \
  -o QVDumpRawImage..b.=true "$input" | job_id)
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
# trv-pcl lists each command with its offset ("  294  ESC&l21M"): the glossy
# disc's media type is 21, the best quality 1.
for command in 'ESC&l21M' 'ESC\*o1M'; do
  grep -q "^ *[0-9]*  $command\$" "$root/out/listing.txt" ||
    fail "the stream lacks $command: $(grep -E '^ *[0-9]+  ESC(&l[0-9]+M|\*o-?[0-9]+M)$' "$root/out/listing.txt" | head -4 | tr '\n' ' ')"
done
dumps=$(find "$root/spool/tmp" -name '*.raw' -o -name qvrawdump)
[ -z "$dumps" ] || fail "a job option wrote raw dumps: $dumps"
[ "$failures" -eq 0 ] || finish "$id"

ended_with() {  # job id, status: the program's end as the scheduler logs it
  local end="stopped with status $2\."
  [ "$2" = 0 ] && end="exited with no errors\."
  grep -qE "\[Job $1\] PID [0-9]* \(.*/platterline-classic\) $end" "$log"
}
ended_with "$id" 0 || fail "job $id: platterline-classic did not end with status 0"

# What a user asks of the older queue, read from what reached the printer
# (probe-disc.py): the 80 mm disc inked within itself, copies of a
# three-page file collated; and no job tells of a diameter the queue's PPD
# never offers.
python3 "$here/make-test-pdf.py" "$root/out" && chmod 0644 "$root/out"/*.pdf ||
  { echo "FAIL: cannot write the test PDFs"; exit 1; }
R='--at 90 60 red' G='--at 90 60 green' B='--at 90 60 blue'
asked=(
  "disc-80|-o PageSize=cd-dvd-80|label.pdf|--disc 80"
  "copies-collated|-n 2 -o collate=true|pages.pdf|--disc 120 $R;--disc 120 $G;--disc 120 $B;--disc 120 $R;--disc 120 $G;--disc 120 $B"
)
for row in "${asked[@]}"; do
  IFS='|' read -r name options file pages <<<"$row"
  rm -f "$record"
  # shellcheck disable=SC2086  # the options are words
  id=$(lp -d disc $options "$root/out/$file" | job_id)
  [ -n "$id" ] || { fail "$name: lp gave no job id"; continue; }
  state=$(wait_state "$id" "$job_ended") || { fail "$name: job $id did not end: $state"; continue; }
  [ "$state" = completed ] || fail "$name: job $id ended $state"
  lines=$(grep -a "\[Job $id\]" "$log")
  if grep -qE "No (inner|outer) diameter of the printable area" <<<"$lines"; then
    fail "$name: job $id tells of a diameter: $(grep -E "No (inner|outer) diameter" <<<"$lines" | head -2)"
  fi
  "$trv_pcl" --png "$root/out/$name" "$record" >"$root/out/$name.txt" 2>&1 ||
    { fail "$name: trv-pcl: $(tail -3 "$root/out/$name.txt")"; continue; }
  dpi=$(sed -n 's/^ *[0-9]*  ESC\*t\([0-9]*\)R$/\1/p' "$root/out/$name.txt" | head -n 1)
  IFS=';' read -ra want <<<"$pages"
  n=0
  while [ -e "$root/out/$name-page$((n + 1))-plane0.png" ]; do n=$((n + 1)); done
  [ "$n" -eq ${#want[@]} ] || { fail "$name: $n pages reached the printer, not ${#want[@]}"; continue; }
  for p in $(seq 1 "$n"); do
    # shellcheck disable=SC2086  # the probe's arguments are words
    python3 "$here/probe-disc.py" --dpi "$dpi" ${want[$((p - 1))]} "$root/out/$name-page$p"-plane*.png ||
      fail "$name: page $p"
  done
done
[ "$failures" -eq 0 ] || finish "$id"

# The printer's cover opens while it prints, then closes. The queue's PPD is
# for a scheduler that takes status messages, not reasons: the cover shows
# as the printer's message in lpstat -l -p, and goes once it is closed. The
# job's setup and the rasterizer's own messages come first (they would
# replace the printer's message): the series opens the cover at a later
# status request and holds it for several; the slow printer keeps the job
# going until well after: the cover shows from the 8th to the 11th request,
# two seconds apart, while the job's 90 KB take 22 s at 4 KiB/s (at 8 KiB/s
# the data could end while the cover still showed: the job then ends in the
# printer's error, with the cover's message left, which is not this case).
printer_says() { lpstat -l -p disc 2>/dev/null | grep -qF -- "$1"; }
cover="The printer cover is open. Close it to continue."
lpadmin -p disc -v "$(series_device_uri "$scheduler_tests/cover-series.txt" "$root/out/cover.prn")&rate=4096" ||
  { echo "FAIL: lpadmin -v"; exit 1; }
id=$(lp -d disc "$input" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
# Asked every half second: the cover shows for some 8 s, and each look
# starts two programs.
for _ in $(seq 60); do
  printer_says "$cover" && break
  sleep 0.5
done
printer_says "$cover" || fail "cover: lpstat -l -p did not show it: $(lpstat -l -p disc 2>&1 | head -2 | tr '\n' ' ')"
state=$(wait_state "$id" "$job_ended") || fail "cover: job $id did not end: $state"
[ "$state" = completed ] || fail "cover: job $id ended $state"
printer_says "$cover" && fail "cover: lpstat -l -p still shows it: $(lpstat -l -p disc 2>&1 | head -2 | tr '\n' ' ')"
use_device ""
[ "$failures" -eq 0 ] || finish "$id"

# A PDF cut short: no raster, status 1 and the reason in the log.
head -c $(($(stat -c %s "$label") / 2)) "$label" >"$root/out/cut.pdf"
chmod 0644 "$root/out/cut.pdf"
id=$(lp -d disc "$root/out/cut.pdf" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
state=$(wait_state "$id" "$job_ended") || fail "cut PDF: job $id did not end: $state"
grep -q "\[Job $id\] .*Unable to open CUPS raster for reading" "$log" || fail "cut PDF: no reason in the log"
grep -q "\[Job $id\] Internal error 4 set$" "$log" || fail "cut PDF: internal error 4 not set"
ended_with "$id" 1 || fail "cut PDF: platterline-classic did not end with status 1"
cupsenable disc
[ "$failures" -eq 0 ] || finish "$id"

# A cancel once the slow printer has the first bytes.
temporary=$root/spool/tmp
files_before=$(ls -A "$temporary")
record=$root/out/cancel.prn
use_device "rate=8192"
id=$(lp -d disc "$input" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
for _ in $(seq $((600 * wait_factor))); do
  [ -s "$record" ] && break
  sleep 0.1
done
[ -s "$record" ] || fail "cancel: nothing reached the printer within $((60 * wait_factor)) s"
cancel "$id"
state=$(wait_state "$id" "$job_ended") || fail "cancel: job $id did not end: $state"
[ "$state" = canceled ] || fail "cancel: job $id ended $state"
wait_no_job_processes || fail "cancel: processes of the job remain: $(job_processes | tr '\n' ' ')"
ends_with_end_of_job "$record" || fail "cancel: the stream does not end with the end of job"
files_after=$(ls -A "$temporary")
[ "$files_after" = "$files_before" ] || fail "cancel: temporary files left: $(comm -13 <(echo "$files_before") <(echo "$files_after") | tr '\n' ' ')"
[ "$failures" -eq 0 ] || finish "$id"

# A printer that dies mid-job.
record=$root/out/dies.prn
use_device "die-after=20000"
id=$(lp -d disc "$input" | job_id)
[ -n "$id" ] || { echo "FAIL: lp gave no job id"; exit 1; }
wait_log "[Job $id] trv-io-test-backend dies after 20000 bytes" || fail "dies: the backend did not die"
deadline=$((SECONDS + 15 * wait_factor))
while [ "$SECONDS" -lt "$deadline" ]; do
  state=$(job_state "$id")
  [ "$state" != processing ] && break
  sleep 0.2
done
[ "$state" = completed ] && fail "dies: job $id completed though its printer died"
[ "$state" = processing ] && fail "dies: job $id is still processing"
wait_no_job_processes || fail "dies: processes of the job remain: $(job_processes | tr '\n' ' ')"
ended_with "$id" 1 || fail "dies: platterline-classic did not end with status 1"
finish "$id"
