#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh: the disc printer's PPD as
# GETPPD writes it makes a queue (lpadmin -P); lpoptions -l lists each of its
# options with its choices and default; every choice, sent with lp -o to
# trv-test-filter, reaches the filter's option argument, and that text through
# the job ticket gives the settings the GETPPD test's golden list names.
# Arguments: the platterline-classic program, the trv-classic-ticket program,
# the description folder, the golden folder, the ipptool request for a job's
# state.
set -uo pipefail
program=$1
ticket=$2
xmldata=$3
golden=$4
log=$TRV_CUPSD_ERROR_LOG
failures=0
job_state_test=$5

# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$(dirname "$0")/../../../../testsupport/cupsd/job-helpers.sh"

work=$TRV_CUPSD_ROOT/getppd
mkdir -p "$work" && cd "$work" || exit 2
printf 'GETPPD Varnholt_Quenby -filter "application/pdf 0 trv-test-filter" -o quenby.ppd\nEXIT\n' |
  ASAN_OPTIONS=detect_leaks=0 "$program" server -nostatus "$xmldata" || fail "GETPPD failed"
queue=classic
lpadmin -p "$queue" -E -v "file://$TRV_CUPSD_DEVICE" -P quenby.ppd || fail "lpadmin refused the PPD"

# lpoptions -l: "Keyword/Text: choice *default choice"; the PPD's own lines
# give the same (lpoptions leaves out PageRegion, PageSize's twin).
lpoptions -p "$queue" -l | sed 's/^\([^/:]*\)[^:]*:/\1:/' >listed.txt
for keyword in $(sed -n 's/^\*OpenUI \*\([^/:]*\).*/\1/p' quenby.ppd | grep -vx PageRegion); do
  default=$(sed -n "s/^\*Default$keyword: //p" quenby.ppd)
  line="$keyword:"
  for choice in $(sed -n "s/^\*$keyword \([^/:]*\)[/:].*/\1/p" quenby.ppd); do
    if [ "$choice" = "$default" ]; then line="$line *$choice"; else line="$line $choice"; fi
  done
  echo "$line"
done >expected.txt
cmp -s listed.txt expected.txt || fail "lpoptions -l lists: $(diff expected.txt listed.txt)"
# The colour profile option's "None" default, held by its constraint on
# itself, leaves the queue a colour queue.
grep -qw 'print-color-mode=color' <<<"$(lpoptions -p "$queue")" || fail "the queue is no colour queue: $(lpoptions -p "$queue")"

# Every choice's job is submitted at once and then waited for; the argv[5]
# texts then go through the job ticket in one run of the ticket tool (the
# model loaded once, each text read as a job of its own).
pdf=/usr/share/cups/data/default-testpage.pdf
choices=() ids=() texts=()
for keyword in $(sed -n 's/^\*OpenUI \*\([^/:]*\).*/\1/p' quenby.ppd); do
  for choice in $(sed -n "s/^\*$keyword \([^/:]*\)[/:].*/\1/p" quenby.ppd); do
    id=$(lp -d "$queue" -o trv-test=options -o "$keyword=$choice" "$pdf" | job_id)
    [ -n "$id" ] || { fail "lp gave no job id for $keyword=$choice"; continue; }
    choices+=("$keyword=$choice") ids+=("$id")
  done
done
# The queue runs its jobs in turn: once the last has ended, one Get-Jobs gives
# every job's state, each of which must be an end state.
[ "${#ids[@]}" -eq 0 ] || state=$(wait_state "${ids[-1]}" "$job_ended") || fail "job ${ids[-1]} did not end: $state"
states=$(ipptool -c "${TRV_CUPSD_URI%/printers/*}/printers/$queue" "$(dirname "$0")/jobs-state.test" 2>&1)
for index in "${!ids[@]}"; do
  id=${ids[index]} option=${choices[index]}
  state=$(sed -n "s/^$id,//p" <<<"$states")
  [[ $state =~ $job_ended ]] || fail "job $id did not end: $state"
  line=$(grep -aF "[Job $id] argv[5]=\"" "$log" | head -n 1)
  text=${line#*argv\[5\]=\"}
  text=$(sed -e 's/\\\(.\)/\1/g' <<<"${text%\"}")
  grep -qF -- "$option" <<<"$text" || fail "argv[5] of $option: $text"
  texts+=("$text")
done
# The tool's report: each text's settings (up to its job-state line) under
# its choice; the lock flag every ticket sets left out.
ASAN_OPTIONS=detect_leaks=0 "$ticket" --model "$xmldata" Varnholt_Quenby "${texts[@]}" 2>&1 |
  awk -v choices="${choices[*]}" 'BEGIN { n = split(choices, choice, " ") }
    /^settings that differ/ { print choice[++i] ":"; on = 1; next }
    on && !/QVApplicationSettingsLocked/ || /^trv-classic-ticket: |Sanitizer/ { print }
    /^job-state:/ { on = 0 }
    END { if (i != n) print "reports for " i " of " n " option texts" }' >choices.txt
cmp -s choices.txt "$golden/choices.txt" || fail "the settings differ: $(diff "$golden/choices.txt" choices.txt)"

if [ "$failures" -ne 0 ]; then
  echo "---- error_log ----" >&2
  tail -n 60 "$log" >&2
  exit 1
fi
echo "GETPPD queue test passed"
