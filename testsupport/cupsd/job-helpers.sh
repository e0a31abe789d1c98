# Helpers of the scheduler tests that run inside private-cupsd.sh, sourced by
# them. The caller sets `log` (the scheduler's error_log) and `job_state_test`
# (the ipptool file that asks for a job's state, job-state.test beside the
# frontend's scheduler test) and counts failures in `failures`.

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A job's end states as the scheduler names them (job-state keywords); a job
# the scheduler stopped is "processing-stopped", and waits for no more.
job_ended='^(completed|aborted|canceled|processing-stopped)$'

# job_errors ID: the scheduler's error lines of a job. cupsd logs a filter's
# "ERROR:" lines, and its own errors, as "E [date] [Job N] text".
job_errors() {
  grep -a "^E \[[^]]*\] \[Job $1\] " "$log"
}

job_id() {  # the id in lp's "request id is QUEUE-N (1 file(s))"
  sed -n 's/^request id is .*-\([0-9]*\) .*/\1/p'
}

job_state() {
  ipptool -c -d job="$1" "$TRV_CUPSD_URI" "$job_state_test" 2>/dev/null | tail -n 1
}

wait_state() {  # job, state words (regex); up to 15 s
  local state=""
  for _ in $(seq 150); do
    state=$(job_state "$1")
    if [[ $state =~ $2 ]]; then echo "$state"; return 0; fi
    sleep 0.1
  done
  echo "$state"
  return 1
}

wait_log() {  # fixed text; up to 15 s
  for _ in $(seq 150); do
    grep -qF -- "$1" "$log" && return 0
    sleep 0.1
  done
  return 1
}
