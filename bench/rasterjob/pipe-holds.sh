#!/usr/bin/env bash
# How long pdftoraster is held on the pipe into the driver, page by page:
# the whole job runs as print-job.sh runs it (the start program with the
# filter environment, its stream drained by job_meter at full speed and at
# a printer's pace, TRV_BENCH_RATE bytes a second, default 5 MB/s) under
# `perf record` with the syscall tracepoints of pdftoraster's writes to its
# standard output (the raster pipe) and of the driver's reads of its
# standard input (the same pipe's other end). pipe-holds.py then prints,
# per page, the intervals pdftoraster spent in a write (held on the full
# pipe) against the driver's work on each band (the time between the reads
# of two bands). For the sample label and a document of TRV_BENCH_PAGES
# copies of it (default 10), at normal and best quality; TRV_HOLD_CASES (a
# regular expression over "DOC-QUALITY-READER", e.g. "label-best-fast")
# picks cases. Runs on the installed driver beside a private cupsd
# (installed-job.sh, as print-job.sh), as root (tracepoints), on processors
# no other measurement uses:
#   TRV_BENCH_PORT=8707 taskset -c 4-7 bench/rasterjob/installed-job.sh BUILD \
#     bench/rasterjob/pipe-holds.sh job_meter data/samples/disc-label.pdf
# With TRV_BENCH_BASELINE naming another build of the job program, each case
# runs it too, right after (readers "fast0" and "slow0"). TRV_HOLD_KEEP
# names a folder to keep each case's perf.data and events in.
set -euo pipefail
job=$1
meter=$2
pdf=$3
pages=${TRV_BENCH_PAGES:-10}
rate=${TRV_BENCH_RATE:-5000000}
cases=${TRV_HOLD_CASES:-.}
here=$(cd "$(dirname "$0")" && pwd)
work=$TRV_CUPSD_ROOT/out/holds
keep=${TRV_HOLD_KEEP:-$work}
mkdir -p "$keep"
source "$here/job-env.sh"

copies=()
for _ in $(seq "$pages"); do copies+=("$pdf"); done
pdfunite "${copies[@]}" "$work/pages.pdf"
# The start program runs the job program beside it with exec (an older
# build: the driver program): its reads carry that program's command name
# (15 characters at most).
driver_comm() {  # start program
  local driver=$1 name
  for name in PlatterlineJob PlatterlineDriver; do
    [ -x "$(dirname "$1")/$name" ] && { driver=$(dirname "$1")/$name; break; }
  done
  basename "$driver" | cut -c1-15
}
programs=("" "$job")
[ -n "${TRV_BENCH_BASELINE:-}" ] && programs+=(0 "$TRV_BENCH_BASELINE")

docs=(label "$pdf" pages "$work/pages.pdf")
qualities=(normal "" best "OutputMode=best")
readers=(fast "" slow "--rate $rate")
printf 'pdftoraster held on the pipe (write calls over 0.1 ms) and the driver'"'"'s band work, load %s\n' \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
for ((d = 0; d < ${#docs[@]}; d += 2)); do
  for ((q = 0; q < ${#qualities[@]}; q += 2)); do
    for ((r = 0; r < ${#readers[@]}; r += 2)); do
      for ((p = 0; p < ${#programs[@]}; p += 2)); do
        key=${docs[d]}-${qualities[q]}-${readers[r]}${programs[p]}
        [[ $key =~ $cases ]] || continue
        # shellcheck disable=SC2086 # the reader's arguments are words
        perf record -q -N -B -m 16M -o "$keep/$key.data" \
          -e syscalls:sys_enter_write --filter 'fd == 1' -e syscalls:sys_exit_write \
          -e syscalls:sys_enter_read --filter 'fd == 0' -e syscalls:sys_exit_read \
          -- "$meter" ${readers[r + 1]} -- "${programs[p + 1]}" 1 bench bench 1 "${qualities[q + 1]}" \
          < "${docs[d + 1]}" > "$work/$key.meter" 2> "$work/$key.err" || {
          echo "pipe-holds: $key failed:" >&2
          tail -n 20 "$work/$key.err" >&2
          exit 1
        }
        perf script -i "$keep/$key.data" -F comm,tid,time,event,trace --ns > "$keep/$key.events" 2> "$work/$key.script"
        echo "== $key: $(cut -d' ' -f1-3,8 "$work/$key.meter") load $(cut -d' ' -f1 /proc/loadavg)"
        python3 "$here/pipe-holds.py" --driver "$(driver_comm "${programs[p + 1]}")" "$keep/$key.events"
      done
    done
  done
done
