#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh, once per model: the disc
# printer and the GETPPD fixture. The model's PPD as GETPPD writes it makes a
# queue of its own (lpadmin -P); lpoptions -l lists each of its options with
# its choices and default; every choice, sent with lp -o to trv-test-filter,
# reaches the filter's option argument, and that text through the job ticket
# gives the settings the model's golden list names.
# Arguments: the platterline-classic program, the trv-classic-ticket program,
# the description folder, the golden folder, the ipptool request for a job's
# state, the fixture's description folder.
set -uo pipefail
program=$1
ticket=$2
xmldata=$3
golden=$4
log=$TRV_CUPSD_ERROR_LOG
failures=0
job_state_test=$5
fixture=$6

# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$(dirname "$0")/../../../../testsupport/cupsd/job-helpers.sh"

# check_model REPOSITORY MODEL QUEUE GOLDEN-CHOICES [GETPPD-OPTION...]
check_model() {
  local repository=$1 model=$2 queue=$3 expected_choices=$4
  shift 4
  local work=$TRV_CUPSD_ROOT/getppd/$queue ppd=$queue.ppd
  mkdir -p "$work" && cd "$work" || exit 2
  printf 'GETPPD %s -filter "application/pdf 0 trv-test-filter" %s -o %s\nEXIT\n' "$model" "$*" "$ppd" |
    ASAN_OPTIONS=detect_leaks=0 "$program" server -nostatus "$repository" >/dev/null || fail "GETPPD $model failed"
  lpadmin -p "$queue" -E -v "file://$TRV_CUPSD_DEVICE" -P "$ppd" || fail "lpadmin refused the PPD of $model"

  # lpoptions -l: "Keyword/Text: choice *default choice"; the PPD's own lines
  # give the same (lpoptions leaves out PageRegion, PageSize's twin, and
  # names a custom size last).
  lpoptions -p "$queue" -l | sed 's/^\([^/:]*\)[^:]*:/\1:/' >listed.txt
  for keyword in $(sed -n 's/^\*OpenUI \*\([^/:]*\).*/\1/p' "$ppd" | grep -vx PageRegion); do
    default=$(sed -n "s/^\*Default$keyword: //p" "$ppd")
    line="$keyword:"
    for choice in $(sed -n "s/^\*$keyword \([^/:]*\)[/:].*/\1/p" "$ppd"); do
      if [ "$choice" = "$default" ]; then line="$line *$choice"; else line="$line $choice"; fi
    done
    if [ "$keyword" = PageSize ] && grep -qx '\*CustomPageSize True: .*' "$ppd"; then
      line="$line Custom.WIDTHxHEIGHT"
    fi
    echo "$line"
  done >expected.txt
  cmp -s listed.txt expected.txt || fail "lpoptions -l lists for $model: $(diff expected.txt listed.txt)"
  # The colour profile option's "None" default, held by its constraint on
  # itself, leaves the queue a colour queue.
  grep -qw 'print-color-mode=color' <<<"$(lpoptions -p "$queue")" ||
    fail "the queue of $model is no colour queue: $(lpoptions -p "$queue")"

  # The jobs carry every option at once: job N the Nth choice of each option
  # that has one, so that a dozen jobs reach every choice. All are submitted,
  # then waited for; each choice's argv[5] text then goes through the job
  # ticket in one run of the ticket tool (the model loaded once, each text
  # read as a job of its own), without the other options of its job: the
  # text a job of that choice alone gets.
  pdf=/usr/share/cups/data/default-testpage.pdf
  local keyword choice line id option text state states index job token
  local keywords=() choices=() ids=() texts=() jobof=() arguments=() kept=() options=() words=()
  mapfile -t keywords < <(sed -n 's/^\*OpenUI \*\([^/:]*\).*/\1/p' "$ppd")
  for keyword in "${keywords[@]}"; do
    index=0
    for choice in $(sed -n "s/^\*$keyword \([^/:]*\)[/:].*/\1/p" "$ppd"); do
      choices+=("$keyword=$choice") jobof+=("$index")
      arguments[index]+="$keyword=$choice"$'\n'
      index=$((index + 1))
    done
  done
  for index in "${!arguments[@]}"; do
    options=()
    while IFS= read -r option; do
      [ -z "$option" ] || options+=(-o "$option")
    done <<<"${arguments[index]}"
    id=$(lp -d "$queue" -o trv-test=options "${options[@]}" "$pdf" | job_id)
    [ -n "$id" ] || fail "lp gave no job id for job $index of $model"
    ids[index]=$id
  done
  # The queue runs its jobs in turn: each is waited for in that order (a
  # loaded machine may take longer than one wait for all of them), then one
  # Get-Jobs gives every job's state, each of which must be an end state;
  # the filter's option arguments are read from the log once.
  for index in "${!ids[@]}"; do
    state=$(wait_state "${ids[index]}" "$job_ended") || { fail "job ${ids[index]} did not end: $state"; break; }
  done
  states=$(ipptool -c "${TRV_CUPSD_URI%/printers/*}/printers/$queue" "$(dirname "$0")/jobs-state.test" 2>&1)
  grep -aF '] argv[5]="' "$log" >arguments.txt
  for index in "${!ids[@]}"; do
    state=$(sed -n "s/^${ids[index]},//p" <<<"$states")
    [[ $state =~ $job_ended ]] || fail "job ${ids[index]} did not end: $state"
  done
  for index in "${!choices[@]}"; do
    option=${choices[index]} job=${jobof[index]}
    id=${ids[job]-}
    [ -n "$id" ] || continue
    line=$(grep -aF "[Job $id] argv[5]=\"" arguments.txt | head -n 1)
    text=${line#*argv\[5\]=\"}
    text=$(sed -e 's/\\\(.\)/\1/g' <<<"${text%\"}")
    # The scheduler hands a Boolean option on as "Keyword" or "noKeyword".
    case $option in
      *=True) grep -qwF -- "${option%=True}" <<<"$text" || fail "argv[5] of $option: $text" ;;
      *=False) grep -qwF -- "no${option%=False}" <<<"$text" || fail "argv[5] of $option: $text" ;;
      *) grep -qF -- "$option" <<<"$text" || fail "argv[5] of $option: $text" ;;
    esac
    kept=()
    read -ra words <<<"$text"
    for token in "${words[@]}"; do
      for keyword in "${keywords[@]}"; do
        [ "$keyword" != "${option%%=*}" ] || continue
        case $token in "$keyword" | "no$keyword" | "$keyword="*) continue 2 ;; esac
      done
      kept+=("$token")
    done
    texts+=("${kept[*]}")
  done
  # The tool's report: each text's settings (up to its job-state line) under
  # its choice; the lock flag every ticket sets left out.
  ASAN_OPTIONS=detect_leaks=0 "$ticket" --model "$repository" "$model" "${texts[@]}" 2>&1 |
    awk -v choices="${choices[*]}" 'BEGIN { n = split(choices, choice, " ") }
      /^settings that differ/ { print choice[++i] ":"; on = 1; next }
      on && !/QVApplicationSettingsLocked/ || /^trv-classic-ticket: |Sanitizer/ { print }
      /^job-state:/ { on = 0 }
      END { if (i != n) print "reports for " i " of " n " option texts" }' >choices.txt
  cmp -s choices.txt "$golden/$expected_choices" ||
    fail "the settings of $model differ: $(diff "$golden/$expected_choices" choices.txt)"
}

check_model "$xmldata" Varnholt_Quenby classic choices.txt
# The fixture's full PPD, its colour adjustments with it.
check_model "$fixture" PPD_Fixture fixture fixture-choices.txt -full

if [ "$failures" -ne 0 ]; then
  echo "---- error_log ----" >&2
  tail -n 60 "$log" >&2
  exit 1
fi
echo "GETPPD queue test passed"
