#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: bytes that are no UTF-8, as
# CUPS 2.4 passes them on, still print the label (a file whose name is
# Latin-1 gives "document-name-supplied=caf\xe9.pdf", and "-o foo=caf\xe9"
# arrives as it is); then the driver run as the scheduler runs it says what
# went wrong when it cannot get the queue's PPD (an unknown queue, a folder
# for temporary files it cannot use, a PPD of no model), and ends, leaving
# no copy of its input, when its standard output came closed.
#   hostile-bytes-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST SCENARIO
set -uo pipefail
scenario=$6
# shellcheck source=real-device.sh
source "$(dirname "$0")/real-device.sh" "$@"
use_device "serial=Drell0001"

print_label() {  # case name, lp arguments...
  local name=$1 id state
  shift
  rm -f "$record" "$root"/out/disc-page*.png
  id=$(lp -d disc "$@" | job_id)
  [ -n "$id" ] || { fail "$name: lp gave no job id"; return; }
  state=$(wait_state "$id" "$job_ended") || fail "$name: job $id did not end: $state"
  [ "$state" = completed ] || fail "$name: job $id ended $state"
  if job_errors "$id" >/dev/null; then
    fail "$name: errors in the log of job $id: $(job_errors "$id" | head -3)"
  fi
  ends_with_end_of_job "$record" || fail "$name: the stream does not end with the end of job"
  if "$trv_pcl" --png "$root/out/disc" "$record" >"$root/out/listing.txt" 2>&1; then
    python3 "$here/probe-label.py" "$root"/out/disc-page1-plane*.png || fail "$name: the label is not on the disc"
  else
    fail "$name: trv-pcl: $(tail -3 "$root/out/listing.txt")"
  fi
  echo "$name: job $id $state"
  last=$id
}

latin1=$root/out/$'caf\xe9.pdf'
cp "$input" "$latin1"
print_label "a file named in Latin-1" "$latin1"
grep -qa "\[Job $last\] argv\[5\]=\".*document-name-supplied=caf"$'\xe9'".pdf" "$log" ||
  fail "the scheduler did not pass the Latin-1 name on: $(grep -a "\[Job $last\] argv\[5\]" "$log")"
print_label "an option in Latin-1" -o $'foo=caf\xe9' "$input"
grep -qa "\[Job $last\] argv\[5\]=\".*foo=caf"$'\xe9' "$log" ||
  fail "the scheduler did not pass the Latin-1 option on: $(grep -a "\[Job $last\] argv\[5\]" "$log")"

# The driver as the scheduler runs it, for the queue QUEUE with the folder
# for temporary files TMP; the rest of the command line is the job's input
# redirections.
driver() {  # QUEUE TMP
  env -i PATH="$PATH" CHARSET=utf-8 CONTENT_TYPE=application/pdf CUPS_DATADIR=/usr/share/cups \
    CUPS_SERVERROOT="$root/etc" CUPS_SERVERBIN="$root/lib" CUPS_SERVER="$CUPS_SERVER" DEVICE_URI="trvtest:$record" \
    LANG=en.UTF-8 PPD="$root/etc/ppd/$1.ppd" PRINTER="$1" SOFTWARE=CUPS/2.4.2 TMPDIR="$2" \
    TRV_DMF_SCENARIO="$scenario" timeout -s KILL 150 "$installed_program" 1 root title 1 ""
}
mkdir -p "$root/tmp"
# (The scheduler itself refuses a queue of a file that is no PPD at all.)
printf '*PPD-Adobe: "4.3"\n*%%%%%%%% a printer description of no model\n' >"$root/out/nomodel.ppd"
lpadmin -p nomodel -E -v "file:///dev/null" -P "$root/out/nomodel.ppd" 2>/dev/null ||
  fail "lpadmin did not take a queue of nomodel.ppd"
while read -r name queue tmp expected; do
  driver "$queue" "$tmp" <"$input" >/dev/null 2>"$root/out/driver.err"
  status=$?
  [ "$status" -eq 1 ] || fail "$name: the driver ended with $status"
  grep -q "^ERROR: .*$expected" "$root/out/driver.err" ||
    fail "$name: no \"$expected\": $(grep -v '^DEBUG' "$root/out/driver.err" | head -3)"
  grep -q "Attribute not found in ppd" "$root/out/driver.err" && fail "$name: \"Attribute not found in ppd\""
done <<EOF
unknown-queue nosuch $root/tmp Unable to get the PPD of queue "nosuch" from the scheduler: .
unusable-TMPDIR disc $root/no-such-folder Cannot save stdin data to temporary file
PPD-of-no-model nomodel $root/tmp The queue's PPD has no "TRVProductName"
EOF

# Standard output closed from the start: the job ends with an error (it has
# nowhere to print), answers a stop, and its copy of the input goes.
rm -rf "$root/tmp" && mkdir -p "$root/tmp"
start=$SECONDS
driver disc "$root/tmp" <"$input" >&- 2>"$root/out/driver.err"
status=$?
[ "$status" -ne 0 ] || fail "standard output closed: the driver reported success"
[ "$status" -ne 137 ] || fail "standard output closed: the driver did not end within 150 s"
[ -z "$(ls -A "$root/tmp")" ] || fail "standard output closed: left behind in TMPDIR: $(ls -A "$root/tmp")"
echo "standard output closed: status $status after $((SECONDS - start)) s: $(grep '^ERROR' "$root/out/driver.err" | head -2)"
finish "$last"
