# shellcheck shell=bash
# Sourced by the end-to-end print tests that run inside private-cupsd.sh
# under unshare -m, with the test's arguments:
#   BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
# Installs the driver (install-driver.sh) and the recording backend
# (trv-io-test-backend) as the scheme trvtest:, which writes what a queue
# prints into the file its URI names, and copies the label to $out/label.pdf.
# Sets build, backend, trv_pcl, label, job_state_test, root, log, out and
# failures; defines add_disc_queue and ppd_choices besides job-helpers.sh's.
build=$1
backend=$2
trv_pcl=$3
label=$4
job_state_test=$5
root=$TRV_CUPSD_ROOT
log=$TRV_CUPSD_ERROR_LOG
out=$root/out
failures=0
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$here/../../../../testsupport/cupsd/job-helpers.sh"
# shellcheck source=install-driver.sh
source "$here/install-driver.sh"

# The queue PPD's *cupsFilter names the installed program's path
# (/opt/Printers/<vendor>/cups/...): the staged /opt is mounted over the
# system's in this mount namespace only.
mount --bind "$stage/opt" /opt || { echo "FAIL: cannot mount the staged /opt (run under unshare -m)"; exit 1; }
install -o root -g root -m 0755 "$backend" "$root/lib/backend/trvtest"
cp "$label" "$out/label.pdf"
chmod 0644 "$out/label.pdf"

# add_disc_queue NAME RECORD [PPD]: a queue of the disc printer recording
# into RECORD; its PPD from the driver (lpadmin -m) or the given file.
add_disc_queue() {
  local model=(-m "$uri")
  [ $# -gt 2 ] && model=(-P "$3")
  lpadmin -p "$1" -E -v "trvtest:$2" "${model[@]}" 2>/dev/null || { echo "FAIL: lpadmin -p $1 ${model[*]}"; exit 1; }
}

# ppd_choices KEYWORD: the choices the queue "disc" offers for an option.
ppd_choices() {
  lpoptions -p disc -l | sed -n "s/^$1\/[^:]*: //p" | tr -d '*'
}
