# Helpers of the scheduler tests that run inside private-cupsd.sh, sourced by
# them. The caller sets `log` (the scheduler's error_log) and `job_state_test`
# (the ipptool file that asks for a job's state, job-state.test beside the
# frontend's scheduler test) and counts failures in `failures`.

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A job's end states as the scheduler names them (job-state keywords); a job
# the scheduler stopped is "processing-stopped", and waits for no more; nor
# does a job held pending by a stopped queue (job_state names it
# "printer-stopped"): nothing prints there until someone starts the queue.
job_ended='^(completed|aborted|canceled|processing-stopped|printer-stopped)$'
job_helpers_dir=$(dirname "${BASH_SOURCE[0]}")

# The waits below, made for an idle machine of several cores, are
# multiplied by the factor of the scheduler tests' time limits
# (TRV_SCHEDULER_TEST_TIMEOUT_FACTOR, cmake/TRVTargets.cmake: 3 on CI), as
# the tests' own fixed waits are (`wait_factor`).
wait_factor=${TRV_SCHEDULER_TEST_TIMEOUT_FACTOR:-1}
[[ $wait_factor =~ ^[1-9][0-9]*$ ]] || wait_factor=1

# job_errors ID: the scheduler's error lines of a job. cupsd logs a filter's
# "ERROR:" lines, and its own errors, as "E [date] [Job N] text".
job_errors() {
  grep -a "^E \[[^]]*\] \[Job $1\] " "$log"
}

job_id() {  # the id in lp's "request id is QUEUE-N (1 file(s))"
  sed -n 's/^request id is .*-\([0-9]*\) .*/\1/p'
}

job_state() {
  local state
  state=$(ipptool -c -d job="$1" "$TRV_CUPSD_URI" "$job_state_test" 2>/dev/null | tail -n 1)
  if [ "$state" = pending ] &&
     ipptool -c -d job="$1" "$TRV_CUPSD_URI" "$job_helpers_dir/job-state-reasons.test" 2>/dev/null |
       tail -n 1 | grep -q 'printer-stopped'; then
    state=printer-stopped
  fi
  echo "$state"
}

# job_stop_reason ID: why a job stopped, in cupsd's words: its error lines
# ("E [...] [Job N] ..."), else the stopped queues' reasons (lpstat -l -p).
job_stop_reason() {
  local errors
  errors=$(job_errors "$1" | tail -n 3)
  if [ -n "$errors" ]; then
    echo "$errors"
  else
    lpstat -l -p 2>/dev/null | grep -A2 'disabled' | head -n 6
  fi
}

# end_run_if_job_failed NAME ID STATE: for the tests that run a table of
# jobs which must all print. When the scheduler stopped the job (STATE is an
# end other than completed) or the job logged an error line while it runs,
# the run ends here: the test fails with the scheduler's own lines
# ("E [...]"), the other jobs are cancelled and the script exits. A set-up
# that fails every job (a filter that cannot read what it needs) thus fails
# within seconds of the first job's error, not after every case's time.
end_run_if_job_failed() {
  [ "$3" = completed ] && return 0
  [[ $3 =~ $job_ended ]] || job_errors "$2" >/dev/null || return 0
  fail "$1: job $2 $3: $(job_stop_reason "$2")"
  echo "The run ends at the first job that failed; the scheduler's lines of job $2:" >&2
  grep -a "\[Job $2\]" "$log" | grep -v "^D .*\(envp\|argv\)\[" | tail -15 >&2
  cancel -a 2>/dev/null
  exit "$failures"
}

# wait_state JOB REGEX: waits until the job's state matches; prints the last
# state seen. It gives up when the job has made no news for
# $wait_quiet_seconds (45 times the factor; no line of its own in the
# scheduler's log: a stalled filter, a job held up), or after
# $wait_most_seconds (240 times the factor) in all: a job that runs on, on a
# loaded machine under the sanitizers, is waited for as long as it keeps
# going, however slowly. A job the scheduler stopped ends the wait at once.
wait_quiet_seconds=$((45 * wait_factor))
wait_most_seconds=$((240 * wait_factor))
wait_state() {
  local state="" lines seen="" start=$SECONDS quiet=$((SECONDS + wait_quiet_seconds))
  while :; do
    state=$(job_state "$1")
    if [[ $state =~ $2 ]]; then echo "$state"; return 0; fi
    lines=$(grep -ac "^. \[[^]]*\] \[Job $1\] " "$log")
    if [ "$lines" != "$seen" ]; then
      seen=$lines
      quiet=$((SECONDS + wait_quiet_seconds))
    fi
    [ "$SECONDS" -lt "$quiet" ] && [ "$SECONDS" -lt $((start + wait_most_seconds)) ] || break
    wait_job_event 1
  done
  echo "$state"
  return 1
}

# The processes this scheduler runs for jobs (filters and backends: every
# one has the scheduler's ServerRoot in its environment), as "pid program".
# A cancelled job's state is "canceled" at once, while its filters and
# backend still end it: what its printer got is whole only once they are
# gone.
job_processes() {
  local environ pid
  for environ in $(grep -lzxF "CUPS_SERVERROOT=$TRV_CUPSD_ROOT/etc" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    echo "$pid $(readlink "/proc/$pid/exe" 2>/dev/null)"
  done
}

wait_no_job_processes() {  # up to 15 s times the factor
  for _ in $(seq $((150 * wait_factor))); do
    [ -z "$(job_processes)" ] && return 0
    sleep 0.1
  done
  return 1
}

wait_for() {  # seconds, command...: until the command succeeds
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

wait_log() {  # fixed text; up to 15 s times the factor
  for _ in $(seq $((150 * wait_factor))); do
    grep -qF -- "$1" "$log" && return 0
    sleep 0.1
  done
  return 1
}

# wait_job_event SECONDS: waits until the scheduler logs news of a job (an
# "I" line of a job: started, completed, stopped, cancelled...), or until
# SECONDS have passed; what else it logged by then is read too. A job's state
# is then asked for once, rather than every fraction of a second. The log
# is followed from the first call on (by inotify, through tail -F, which
# ends with the calling shell, a subshell too). A shell that calls it waits
# for its background jobs by their ids: a plain `wait` would wait for the
# follower too.
wait_job_event() {
  if [ -z "${job_events:-}" ]; then
    local shell=$BASHPID
    exec {job_events}< <(exec 2>/dev/null
                         tail -n 0 --pid="$shell" -F "$log" | grep --line-buffered -a '^I \[[^]]*\] \[Job [0-9]*\] ')
  fi
  local line rc
  read -r -t "$1" -u "$job_events" line
  rc=$?
  if [ "$rc" -ne 0 ] && [ "$rc" -le 128 ]; then
    sleep 0.2  # the follower has ended: a plain wait
    return
  fi
  while read -r -t 0 -u "$job_events" && read -r -u "$job_events" line; do :; done
}
