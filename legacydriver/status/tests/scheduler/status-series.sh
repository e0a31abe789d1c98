# Helpers of the scheduler tests whose printer plays a series of states,
# sourced by them inside testsupport/cupsd/private-cupsd.sh (after
# testsupport/cupsd/job-helpers.sh, whose `fail`, `job_id`, `wait_state`,
# `wait_for` and `job_ended` they use). The backend is trv-io-test-backend
# installed as "trvtest".

# series_case QUEUE INPUT SERIES RECORD REASON...: the queue's printer plays
# SERIES (its device URI changes for good); a job of INPUT completes while
# the queue's alerts show each REASON in turn and then none. Sets
# `series_job` to the job's id.
series_case() {
  local queue=$1 input=$2 series=$3 record=$4 id state
  shift 4
  series_job=
  lpadmin -p "$queue" -v "$(series_device_uri "$series" "$record")" ||
    { fail "lpadmin refused the trvtest: device"; return 1; }
  id=$(lp -d "$queue" "$input" | job_id)
  [ -n "$id" ] || { fail "lp gave no job id"; return 1; }
  series_job=$id
  alerts_in_turn "$queue" "$@"
  state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
  [ "$state" = completed ] || fail "job $id ended $state"
}

# series_device_uri SERIES RECORD: the device URI of a printer that records
# the print data in RECORD and answers each device-ID request with the next
# line of SERIES (the last repeats); the series is copied where the
# scheduler's users can read it.
series_device_uri() {
  local copy
  copy=$TRV_CUPSD_ROOT/out/$(basename "$1")
  install -m 0644 "$1" "$copy"
  echo "trvtest:$2?device-ids=$copy"
}

# alerts_in_turn QUEUE REASON...: the queue's alerts (lpstat -l -p) show
# each reason in turn, without the ones before it, and then none of them;
# up to 30 s for the first, 15 s for each after it.
alerts_in_turn() {
  local queue=$1 reason before=() seconds=30
  shift
  local all
  all=$(IFS='|'; echo "$*")
  for reason in "$@"; do
    if ! wait_for "$seconds" _alerts_show "$queue" "$reason" "${before[@]}"; then
      fail "no $reason alert after ${before[*]:-the start}: $(lpstat -l -p "$queue" 2>&1 | tr '\n' ' ')"
      return 1
    fi
    before+=("$reason")
    seconds=15
  done
  wait_for 15 _alerts_none "$queue" "$all" ||
    { fail "an alert stayed: $(lpstat -l -p "$queue" 2>&1 | tr '\n' ' ')"; return 1; }
}

_alerts_line() { lpstat -l -p "$1" 2>/dev/null | grep "Alerts:"; }

_alerts_show() {  # queue, reason, reasons that must be gone
  local line earlier
  line=$(_alerts_line "$1")
  grep -q -- "$2" <<<"$line" || return 1
  shift 2
  for earlier in "$@"; do
    grep -q -- "$earlier" <<<"$line" && return 1
  done
  return 0
}

_alerts_none() { ! _alerts_line "$1" | grep -qE -- "$2"; }
