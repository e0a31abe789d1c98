#!/usr/bin/env bash
# What the job's process maps: the sample label at normal quality runs as
# print-job.sh runs it (the installed start program, the filter
# environment, the queue's PPD the start program reads), and the job
# program's /proc/PID/smaps at its peak (job_meter --smaps) gives every shared object
# mapped then, with its resident kB. Of those, the CUPS library and what
# only it brings in (TLS, Kerberos, Avahi, D-Bus, systemd) are listed after
# "cups:", and the objects of the bundle that need the CUPS library (their
# own NEEDED entries) after "needs libcups:". Fails (exit 1) when the job
# maps any of them: a job makes no network connection and reads its PPD,
# options and raster without the library. Runs beside a private cupsd,
# as print-job.sh (the test platterline_job_maps runs it so):
#   bench/rasterjob/installed-job.sh BUILD bench/rasterjob/job-maps.sh \
#     BUILD/bench/job_meter data/samples/disc-label.pdf
set -euo pipefail
job=$1
meter=$2
pdf=$3
work=$TRV_CUPSD_ROOT/out/maps
here=$(cd "$(dirname "$0")" && pwd)
source "$here/job-env.sh"
"$meter" --smaps "$work/smaps" -- "$job" 1 maps maps 1 "" < "$pdf" > /dev/null 2> "$work/job.log" || {
  echo "job-maps: the job failed:" >&2
  tail -n 20 "$work/job.log" >&2
  exit 1
}
"$here/smaps-summary.sh" "$work/smaps" > "$work/summary"
objects=$(awk '$2 ~ /^\// { print $2 }' "$work/summary" | sort)
echo "peak: $(awk '$2 == "total" { print $1 }' "$work/summary") kB resident, $(echo "$objects" | wc -l) objects mapped"
cups_objects='/lib(cups|gnutls|gssapi_krb5|krb5|k5crypto|avahi-client|avahi-common|dbus-1|systemd)[.]so'
cups=$(echo "$objects" | grep -E "$cups_objects" || true)
needs=
for object in $(echo "$objects" | grep -vE '^/(usr/)?lib/'); do
  readelf -d "$object" 2> /dev/null | grep -q 'NEEDED.*\[libcups[.]so' && needs+="$object "
done
echo "cups: ${cups:-none}" | tr '\n' ' '
echo
echo "needs libcups: ${needs:-none}"
[ -z "$cups" ] && [ -z "$needs" ]
