# Sourced by the scheduler tests that print to a disc printer through the
# real CUPS channels, with no simulator: the printer is trv-io-test-backend,
# which records the stream and answers the side channel as a printer's
# backend does (its device ID carries the serial number that picks the flow
# file). Runs inside private-cupsd.sh under unshare -m. The caller hands on
# the first five of its arguments: BUILD_TREE BACKEND TRV_PCL LABEL_PDF
# JOB_STATE_TEST, which set `build`, `backend` (the trv-io-test-backend
# program), `trv_pcl`, `label` (the sample label PDF) and `job_state_test`
# (the ipptool file of job-helpers.sh). Sets `root`, `log`, `failures` (0), `record` (the recorded
# stream), `input` (the label in the scheduler's folder), `bundle` (the
# installed driver bundle); defines job-helpers.sh's functions and
# `use_device`, `job_processes`, `wait_no_job_processes`,
# `ends_with_end_of_job` and `finish` (`job_processes` and
# `wait_no_job_processes` are job-helpers.sh's).
build=$1
backend=$2
trv_pcl=$3
label=$4
job_state_test=$5
root=$TRV_CUPSD_ROOT
log=$TRV_CUPSD_ERROR_LOG
failures=0
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$here/../../../../testsupport/cupsd/job-helpers.sh"
# shellcheck source=install-driver.sh
source "$here/install-driver.sh"

# The queue's PPD names the filter by the installed program's path
# (/opt/Printers/<vendor>/cups/...): the staged /opt is mounted over the
# system's in this test's own mount namespace.
mount --bind "$stage/opt" /opt || { echo "FAIL: cannot mount the staged /opt (run under unshare -m)"; exit 1; }
bundle=${installed_program%/Contents/MacOS/*}

install -o root -g root -m 0755 "$backend" "$root/lib/backend/trvtest"
record=$root/out/disc.prn
lpadmin -p disc -E -v "trvtest:$record" -m "$uri" || { echo "FAIL: lpadmin -m $uri"; exit 1; }
export TRV_CUPSD_URI=ipp://127.0.0.1:${CUPS_SERVER##*:}/printers/disc
input=$root/out/label.pdf
cp "$label" "$input"
chmod 0644 "$input"

use_device() {  # the backend's device URI options ("rate=...&serial=..."), or none
  lpadmin -p disc -v "trvtest:$record${1:+?$1}" || { echo "FAIL: lpadmin -v"; exit 1; }
}

ends_with_end_of_job() {  # file: its last bytes are the printer's end of job
  [ "$(tail -c 30 "$1" | od -An -c | tr -d ' \n')" = \
    "$(printf '\033E\033%%-12345X@PJL EOJ\r\n\033%%-12345X' | od -An -c | tr -d ' \n')" ]
}

finish() {  # job id: with failures, the job's log and the exit; else "all passed"
  if [ "$failures" -ne 0 ]; then
    grep "\[Job $1\]" "$log" | grep -v "^D .*\(envp\|argv\)\[" | tail -40
    exit "$failures"
  fi
  echo "all passed"
}
