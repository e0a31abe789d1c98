#!/usr/bin/env bash
# The whole raster job, PDF to printer stream on /dev/null, beside the
# PDF-to-raster program alone on the same PDF and options, and the job alone
# on that program's raster (a stand-in pre-filter copies the saved raster):
# what the driver adds once the rows are there. Runs inside
# testsupport/cupsd/private-cupsd.sh (the job reads the queue PPD from the
# scheduler). Prints the wall times (the median of TRV_BENCH_ROUNDS rounds,
# default 1), the ratio and the driver process's peak resident size (VmHWM,
# sampled until it ends).
# Arguments: the job program (a release build), the PDF, [options].
#   private-cupsd.sh --port 8649 --filter JOB --ppd tools/trv-ppd/varnholt-quenby.ppd \
#     -- bench/rasterjob/whole-job.sh JOB data/samples/disc-label.pdf "OutputMode=best"
set -euo pipefail
job=$1
pdf=$2
options=${3:-}
work=$TRV_CUPSD_ROOT/out/bench
mkdir -p "$work/tmp"
scenario=$work/idle.plist
cat > "$scenario" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;</string>
<key>status</key><dict>
<key>device-serial-number</key><string>Drell0001</string>
<key>printer-state</key><string>kIdleState</string>
<key>printer-ready-for-begin-job</key><true/>
<key>should-continue-report-status</key><false/>
</dict></dict></plist>
PLIST
export PATH=/usr/bin:/bin CHARSET=utf-8 LANG=en.UTF-8 SOFTWARE=CUPS/2.4.2 CONTENT_TYPE=application/pdf
export PRINTER=$TRV_CUPSD_QUEUE IPP_PORT=${CUPS_SERVER##*:} DEVICE_URI=usb://Varnholt/Quenby CUPS_SERVERBIN=/usr/lib/cups
export CUPS_SERVERROOT=/etc/cups CUPS_DATADIR=/usr/share/cups CUPS_FONTPATH=/usr/share/cups/fonts CUPS_STATEDIR=/run/cups
export CUPS_REQUESTROOT=/var/spool/cups CUPS_DOCROOT=/usr/share/cups/doc-root FINAL_CONTENT_TYPE=application/vnd.cups-raster
export TMPDIR=$work/tmp TRV_DMF_SCENARIO=$scenario PPD=$TRV_CUPSD_ROOT/etc/ppd/$TRV_CUPSD_QUEUE.ppd

# The rasterizer's own options, as the job hands them on.
"$job" 1 bench bench 1 "$options" < "$pdf" > /dev/null 2> "$work/job0.log"
rasterizer_options=$(sed -n 's/^DEBUG: argv\[5\]="\(.*\)"$/\1/p' "$work/job0.log" | head -n 1)

# The stand-in pre-filter for the job alone on the saved raster.
mkdir -p "$work/standin/filter"
printf '#!/bin/sh\nexec cat "%s"\n' "$work/page.ras" > "$work/standin/filter/pdftoraster"
chmod 0755 "$work/standin/filter/pdftoraster"
/usr/lib/cups/filter/pdftoraster 1 bench bench 1 "$rasterizer_options" "$pdf" > "$work/page.ras" 2> /dev/null

now() { date +%s.%N; }
peak=0
run_job() {  # server bin; prints the wall time, samples the peak
  local t0 t1 pid hwm
  t0=$(now)
  CUPS_SERVERBIN=$1 "$job" 1 bench bench 1 "$options" < "$pdf" > /dev/null 2> "$work/job.log" &
  pid=$!
  while kill -0 "$pid" 2> /dev/null; do
    hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2> /dev/null || true)
    [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    sleep 0.01
  done
  wait "$pid"
  t1=$(now)
  echo "$t1 - $t0" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rounds=${TRV_BENCH_ROUNDS:-1}
: > "$work/alone"; : > "$work/whole"; : > "$work/driver"
for _ in $(seq "$rounds"); do
  t0=$(now)
  /usr/lib/cups/filter/pdftoraster 1 bench bench 1 "$rasterizer_options" "$pdf" > /dev/null 2> /dev/null
  t1=$(now)
  echo "$t1 - $t0" | bc >> "$work/alone"
  run_job "$CUPS_SERVERBIN" >> "$work/whole"
  run_job "$work/standin" >> "$work/driver"
done
awk -v r="$(median < "$work/alone")" -v j="$(median < "$work/whole")" -v d="$(median < "$work/driver")" \
    -v p="$peak" -v n="$rounds" 'BEGIN {
  printf "rounds:            %d (medians)\n", n
  printf "pdftoraster alone: %.3f s\nwhole job:         %.3f s (%.2fx)\n", r, j, j / r
  printf "job on the raster: %.3f s (the driver without pdftoraster)\ndriver peak RSS:   %.1f MB\n", d, p / 1024 }'
