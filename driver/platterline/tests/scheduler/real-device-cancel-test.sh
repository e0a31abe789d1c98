#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: jobs cancelled at several
# moments while they go to a slow printer (no simulator): before anything
# reached the printer, at its first bytes, inside the first page at an odd
# byte (mid-row), and once the first of two pages has ended. A cancel at a
# byte count goes to a printer that takes that many bytes and no more until
# the cancel, so the job cannot end first however slow the machine; the
# others go to one that reads a few kilobytes a second. Each job must end
# "canceled", with no filter or backend of the job left and no temporary
# file, and its stream must be a whole job as trv-pcl reads it: nothing at
# all, or the job's start ... its end, with no page end whose page did not
# start and no page started and left open.
#   real-device-cancel-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
build=$1
backend=$2
trv_pcl=$3
label=$4
job_state_test=$5
# shellcheck source=real-device.sh
source "$(dirname "$0")/real-device.sh"

temporary=$root/spool/tmp
before=$(ls -A "$temporary")

listing() {  # stream: trv-pcl's listing; fails when trv-pcl does
  "$trv_pcl" "$1" 2>&1
}

# The stream's listing as a whole job: pages started before they end, job
# start and end together. Prints what is wrong.
whole_job() {
  awk '
    / ESC\*r[0-9]*A$/ { page = 1 }
    / ESC\*rC$/ { if (page != 1) { print "a page end without its start at " $1; bad = 1 } page = 2 }
    / FF$/ { if (page != 2) { print "a form feed without a page at " $1; bad = 1 } page = 0 }
    /@PJL JOB / { starts++ }
    /@PJL EOJ/ { ends++ }
    END {
      if (page == 1) { print "a page started and never ended"; bad = 1 }
      if (starts != ends) { print starts + 0 " job starts, " ends + 0 " job ends"; bad = 1 }
      exit bad
    }' "$1"
}

# Waits (at most 60 s) until the stream has `bytes` bytes, or the listing
# of what it holds matches `pattern` (read again only once it has grown).
wait_stream() {  # bytes pattern
  local size listed=0
  for _ in $(seq 600); do
    size=$(stat -c %s "$record" 2>/dev/null || echo 0)
    if [ "$1" -gt 0 ] && [ "$size" -ge "$1" ]; then
      return 0
    fi
    if [ -n "$2" ] && [ "$size" -gt "$listed" ]; then
      listed=$size
      { listing "$record" || true; } | grep -q "$2" && return 0
    fi
    sleep 0.1
  done
  return 1
}

# name | bytes before the cancel | listing pattern before the cancel | copies
# | the printer's bytes a second when no bytes are given (8192 by default)
# (neither bytes nor a pattern: the cancel comes as soon as the job is
# processing)
cases=(
  "before anything reached the printer|0||1"
  "at the printer's first bytes|1||1"
  "inside the first page, mid-row|45001||1"
  "after the first of two pages|0|page 1 ends|2"
  "soon after the first of two pages, the second begun|0|page 1 ends|2|15360"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name bytes pattern copies rate <<<"$c"
  n=$((n + 1))
  record=$root/out/cancel-$n.prn
  if [ "$bytes" -gt 0 ]; then use_device "hold=$bytes"; else use_device "rate=${rate:-8192}"; fi
  id=$(lp -d disc -n "$copies" "$input" | job_id)
  [ -n "$id" ] || { fail "$name: lp gave no job id"; continue; }
  if [ "$bytes" -gt 0 ] || [ -n "$pattern" ]; then
    wait_stream "$bytes" "$pattern" || fail "$name: the stream did not get there within 60 s"
  else
    wait_state "$id" '^processing$' >/dev/null || fail "$name: job $id did not start"
  fi
  cancel "$id"
  state=$(wait_state "$id" "$job_ended") || fail "$name: job $id did not end after the cancel: $state"
  [ "$state" = canceled ] || fail "$name: job $id ended $state"
  wait_no_job_processes || fail "$name: processes of the job remain: $(job_processes | tr '\n' ' ')"
  if [ -s "$record" ]; then
    listing "$record" >"$record.listing" || fail "$name: trv-pcl cannot read the stream: $(tail -2 "$record.listing")"
    problems=$(whole_job "$record.listing") || fail "$name: the stream is no whole job: $problems"
    ends_with_end_of_job "$record" || fail "$name: the stream does not end with the end of job"
  fi
  job_errors "$id" >/dev/null && fail "$name: errors in the log: $(job_errors "$id" | head -3)"
  echo "$name: job $id $state, $(stat -c %s "$record" 2>/dev/null || echo 0) bytes"
done
after=$(ls -A "$temporary")
[ "$after" = "$before" ] || fail "temporary files left: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"

finish "$id"
