#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: jobs cancelled at several
# moments while they go to a slow printer (no simulator): before anything
# reached the printer, at its first bytes, inside the first page at an odd
# byte (mid-row), once the first of two pages has ended, and a few rows
# into the second. A cancel at a byte count goes to a printer that takes
# that many bytes and no more until the cancel, so the job cannot end first
# however slow or fast the machine; where the others land depends on the
# machine: the printer logs what it had taken when the cancel reached it,
# and a cancel that landed elsewhere than its case is tried again. Each job
# must end "canceled", with
# no filter or backend of the job left and no temporary file, and its stream
# must be a whole job as trv-pcl reads it: nothing at all, or the job's
# start ... its end, with no page end whose page did not start and no page
# started and left open.
#   real-device-cancel-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
# shellcheck source=real-device.sh
source "$(dirname "$0")/real-device.sh" "$@"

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

# Where BYTES (what the printer had taken when the cancel came) lies in the
# stream of LISTING: "nothing", "before page 1", "page N" (its start had
# reached the printer, its form feed not) or "after page N" (its form feed
# had, the next page's start not). Only the commands' own lines count: the
# listing of a stream cut short also says "page N ends after ... rows" where
# the bytes stop, which is no end of that page in the stream.
landing() {  # listing bytes
  awk -v bytes="$2" '
    BEGIN { where = bytes == 0 ? "nothing" : "before page 1" }
    $1 !~ /^[0-9]+$/ { next }
    $2 ~ /^ESC\*r[0-9]*A$/ { pages++; if (bytes > $1) where = "page " pages }
    $2 == "FF" { if (bytes > $1) where = "after page " pages }
    END { print where }' "$1"
}

# Whether STREAM shows MARK: "page N begun" (N raster starts, ESC*r#A) or
# "page N ended" (N raster ends with their form feed, ESC*rC FF). Read from
# the bytes themselves, so that a wait sees them within a tenth of a second:
# row data that looks like one only makes the cancel come early, which the
# landing then shows.
shows() {  # stream mark
  local count want=${2#page } pattern
  want=${want%% *}
  case $2 in
    *begun) pattern=$'\e\\*r[0-9]*A' ;;
    *) pattern=$'\e\\*rC\f' ;;
  esac
  count=$(LC_ALL=C grep -aoE "$pattern" "$1" | wc -l)
  [ "$count" -ge "$want" ]
}

# Waits (at most 60 s, times the factor) until the stream has `bytes`
# bytes, or shows `mark`.
wait_stream() {  # bytes mark
  local size
  for _ in $(seq $((600 * wait_factor))); do
    size=$(stat -c %s "$record" 2>/dev/null || echo 0)
    if [ "$1" -gt 0 ] && [ "$size" -ge "$1" ]; then
      return 0
    fi
    if [ -n "$2" ] && [ "$size" -gt 0 ] && shows "$record" "$2"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# What the printer had taken when the cancel reached it, as the backend
# logs it; nothing when no cancel reached it (the job had ended, or the
# backend had not yet started).
cancelled_at() {  # job id
  local line
  wait_log "[Job $1] trv-io-test-backend recorded " || return 1
  line=$(grep -a "\[Job $1\] trv-io-test-backend cancelled after " "$log") || return 1
  line=${line##*cancelled after }
  echo "${line%% bytes*}"
}

# name | bytes before the cancel (a count, or "page 1 + N": N bytes after
# the first page's form feed, where an earlier case's stream had it; the
# label's stream is the same bytes in every job) | what the stream shows
# before the cancel | copies | the printer's bytes a second when no bytes
# are given (8192 by default) | where the cancel must land (a list, by
# commas).
# (neither bytes nor a mark: the cancel comes as soon as the job is
# processing). A cancel at a byte count lands there; the others depend on
# how fast the machine is: one that lands elsewhere is tried again (the
# checks of a whole job hold wherever it lands), at most three times.
cases=(
  "before anything reached the printer|0||1||nothing"
  "at the printer's first bytes|1||1||before page 1"
  "inside the first page, mid-row|45001||1||page 1"
  "after the first of two pages|0|page 1 ended|2||after page 1,page 2"
  "soon after the first of two pages, the second begun|page 1 + 4097||2||page 2"
)
attempts=3
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name bytes mark copies rate expected <<<"$c"
  n=$((n + 1))
  if [[ $bytes == "page 1 + "* ]]; then
    [ -n "${first_page_end:-}" ] || { fail "$name: no stream before showed the first page's end"; continue; }
    bytes=$((first_page_end + 1 + ${bytes##* }))
  fi
  landings=()
  for attempt in $(seq "$attempts"); do
    record=$root/out/cancel-$n-$attempt.prn
    if [ "$bytes" -gt 0 ]; then use_device "hold=$bytes"; else use_device "rate=${rate:-8192}"; fi
    id=$(lp -d disc -n "$copies" "$input" | job_id)
    [ -n "$id" ] || { fail "$name: lp gave no job id"; continue 2; }
    if [ "$bytes" -gt 0 ] || [ -n "$mark" ]; then
      wait_stream "$bytes" "$mark" || fail "$name: the stream did not get there within $((60 * wait_factor)) s"
    else
      wait_state "$id" '^processing$' >/dev/null || fail "$name: job $id did not start"
    fi
    cancel "$id"
    state=$(wait_state "$id" "$job_ended") || fail "$name: job $id did not end after the cancel: $state"
    wait_no_job_processes || fail "$name: processes of the job remain: $(job_processes | tr '\n' ' ')"
    size=$(stat -c %s "$record" 2>/dev/null || echo 0)
    at=$(cancelled_at "$id")
    # A job that completed with no cancel reaching its printer had ended
    # before the cancel came: a landing after the job, no fault.
    if [ -n "$at" ] || [ "$state" != completed ]; then
      [ "$state" = canceled ] || fail "$name: job $id ended $state"
    fi
    where=nothing
    if [ -s "$record" ]; then
      listing "$record" >"$record.listing" || fail "$name: trv-pcl cannot read the stream: $(tail -2 "$record.listing")"
      problems=$(whole_job "$record.listing") || fail "$name: the stream is no whole job: $problems"
      ends_with_end_of_job "$record" || fail "$name: the stream does not end with the end of job"
      # A backend that the cancel ended before it could say so had taken
      # all that the stream holds.
      where=$(landing "$record.listing" "${at:-$size}")
      # Where the first page ends, from a stream whose first page was whole
      # when the cancel came.
      if [[ $where == "after page "* || $where == "page "[2-9]* ]]; then
        first_page_end=$(awk '$1 ~ /^[0-9]+$/ && $2 == "FF" { print $1; exit }' "$record.listing")
      fi
    fi
    [ -z "$at" ] && [ "$state" = completed ] && where="after the job"
    job_errors "$id" >/dev/null && fail "$name: errors in the log: $(job_errors "$id" | head -3)"
    echo "$name: job $id $state, the cancel at ${at:-no} bytes ($where), $size bytes"
    landings+=("${at:-no} bytes ($where);")
    [[ ",$expected," == *",$where,"* ]] && continue 2
  done
  fail "$name: in $attempts attempts the cancel never landed where it must ($expected): at ${landings[*]}"
done
after=$(ls -A "$temporary")
[ "$after" = "$before" ] || fail "temporary files left: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"

finish "$id"
