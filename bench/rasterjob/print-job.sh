#!/usr/bin/env bash
# The whole print job beside its pre-filter, as the scheduler runs it: the
# queue's filter (the start program, which runs the job program) gets the PDF
# on standard input and the filter environment, starts pdftoraster itself
# and writes the printer stream into a pipe that job_meter drains, once at
# full speed and once at a printer's pace
# (TRV_BENCH_RATE bytes a second, default 5 MB/s). Beside it pdftoraster
# alone on the same PDF and options, its raster drained at full speed. For
# two labels: the sample label (vector art) and a photo-like one (a 300-dpi
# image with noise over the whole disc, made by make-photo-label.py), each
# alone and as a document of TRV_BENCH_PAGES copies (default 10), at normal
# and best quality; each round runs every case once in turn (paired runs),
# and the table holds the medians of TRV_BENCH_ROUNDS rounds (default 3; the
# long documents run in the first TRV_BENCH_PAGE_ROUNDS of them, default 1:
# at best quality one run of them takes minutes). Run through
# installed-job.sh, which installs the driver as the package does (its
# colour profiles where the queue's PPD names them) and runs this beside a
# private cupsd (the job reads the queue's PPD from it):
#   bench/rasterjob/installed-job.sh BUILD bench/rasterjob/print-job.sh job_meter data/samples/disc-label.pdf
# With TRV_BENCH_BASELINE naming another build of the job program, each
# round runs it too, beside the others (readers "fast0" and "slow0"): a
# change measured against what it changes in one invocation.
# Beside them the peer's whole chain on the same document: pdftoraster's
# 8-bit CMYK at the quality's resolution through the peer inkjet PPD of the
# raster benchmark (tools/trv-raster/bench) into cups-filters'
# rastertoescpx, drained at full speed (reader "peer"; skipped when that
# program is not installed): the job's CPU and time against a driver chain
# that does the same work.
# Below the table, for the readers at full speed, how long after the driver
# started pdftoraster began (job_meter --first) and the driver's page faults
# by then. Then the rounds taken as pairs: each round's job against the
# same round's pdftoraster alone, the median of those ratios, and the same
# over the rounds whose pdftoraster ran at about one speed in both (its CPU
# time in the job within 15% of the alone run's): on a virtual machine
# whose processors run at different speeds from minute to minute, the
# processor each pdftoraster lands on moves a ratio more than the driver
# does. Each table line is also printed as "counter NAME VALUE" lines for
# the benchmark program. A stream whose size differs between runs fails.
# A smoke run (TRV_BENCH_SMOKE set) takes normal quality only, the sample
# label's long document of 2 pages (not the photo-like one's) and a printer
# of 50 MB/s.
set -euo pipefail
job=$1
meter=$2
pdf=$3
rounds=${TRV_BENCH_ROUNDS:-3}
page_rounds=${TRV_BENCH_PAGE_ROUNDS:-1}
pages=${TRV_BENCH_PAGES:-10}
rate=${TRV_BENCH_RATE:-5000000}
qualities=(normal "" best "OutputMode=best")
if [ -n "${TRV_BENCH_SMOKE:-}" ]; then
  pages=2 rate=50000000
  qualities=(normal "")
fi
work=$TRV_CUPSD_ROOT/out/bench
peer_ppd=$(cd "$(dirname "$0")/../../tools/trv-raster/bench" && pwd)/peer-inkjet.ppd
peer_filter=/usr/lib/cups/filter/rastertoescpx
source "$(dirname "$0")/job-env.sh"

python3 "$(dirname "$0")/make-photo-label.py" "$work/photo.pdf"
copies=()
photos=()
for _ in $(seq "$pages"); do
  copies+=("$pdf")
  photos+=("$work/photo.pdf")
done
pdfunite "${copies[@]}" "$work/pages.pdf"
pdfunite "${photos[@]}" "$work/photos.pdf"

field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The documents of one page first: the long ones are left out of later rounds.
docs=(label "$pdf" photo "$work/photo.pdf" pages "$work/pages.pdf" photos "$work/photos.pdf")
single=4  # entries of docs that are one page
[ -n "${TRV_BENCH_SMOKE:-}" ] && docs=("${docs[@]:0:6}")
declare -A peer_res=([normal]=600dpi [best]=1200dpi)
declare -A ropts
for ((q = 0; q < ${#qualities[@]}; q += 2)); do
  # The rasterizer's own options, as the job hands them on (the same for
  # both documents).
  "$job" 1 bench bench 1 "${qualities[q + 1]}" < "$pdf" > /dev/null 2> "$work/${qualities[q]}.log"
  ropts[${qualities[q]}]=$(sed -n 's/^DEBUG: argv\[5\]="\(.*\)"$/\1/p' "$work/${qualities[q]}.log" | head -n 1)
done

# One measured run: appends its figures line to $work/KEY. The programs'
# messages go through a pipe, as the scheduler reads them: into a file, the
# driver's flush of its messages (a no-op on the scheduler's pipe) would
# cost each job a write to the disk.
measure() {  # key, meter arguments...
  local key=$1
  shift
  if ! "$meter" "$@" 2>&1 >> "$work/$key.runs" | cat > "$work/$key.err"; then
    echo "print-job: $key failed:" >&2
    tail -n 20 "$work/$key.err" >&2
    exit 1
  fi
}
for round in $(seq "$rounds"); do
  for ((d = 0; d < ${#docs[@]}; d += 2)); do
    [ "$d" -ge "$single" ] && [ "$round" -gt "$page_rounds" ] && continue
    for ((q = 0; q < ${#qualities[@]}; q += 2)); do
      key=${docs[d]}-${qualities[q]}
      measure "$key-alone" -- /usr/lib/cups/filter/pdftoraster 1 bench bench 1 "${ropts[${qualities[q]}]}" \
        "${docs[d + 1]}"
      measure "$key-fast" --first pdftoraster -- "$job" 1 bench bench 1 "${qualities[q + 1]}" < "${docs[d + 1]}"
      if [ -x "$peer_filter" ]; then
        PPD=$peer_ppd measure "$key-peer" -- /bin/bash -c 'set -o pipefail; "$0" 1 bench bench 1 "$1" "$2" | "$3" 1 bench bench 1 ""' \
          /usr/lib/cups/filter/pdftoraster "Resolution=${peer_res[${qualities[q]}]} ColorModel=CMYK" "${docs[d + 1]}" \
          "$peer_filter"
      fi
      measure "$key-slow" --rate "$rate" -- "$job" 1 bench bench 1 "${qualities[q + 1]}" < "${docs[d + 1]}"
      if [ -n "${TRV_BENCH_BASELINE:-}" ]; then
        measure "$key-fast0" --first pdftoraster -- "$TRV_BENCH_BASELINE" 1 bench bench 1 "${qualities[q + 1]}" < "${docs[d + 1]}"
        measure "$key-slow0" --rate "$rate" -- "$TRV_BENCH_BASELINE" 1 bench bench 1 "${qualities[q + 1]}" \
          < "${docs[d + 1]}"
      fi
    done
  done
done

med() { field "$1" < "$work/$2.runs" | median; }
printf 'rounds %d, %d of the long documents (medians), reader at full speed and at %s B/s, load %s\n' "$rounds" "$page_rounds" "$rate" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-6s %-5s %8s %8s %8s %8s %6s %8s %8s %8s %9s %9s %9s\n' doc quality reader "pdf2r s" "pdf2r cpu" \
  "job s" "job cpu" ratio "drv cpu" "drv MiB" "(heap)" "job MiB" "stream MB" "drv/fast"
peer_table() {  # doc, quality: the peer chain's line and the job's ratios to it
  local key=$1-$2 pw pc jw jc
  [ -s "$work/$key-peer.runs" ] || return 0
  pw=$(med wall "$key-peer"); pc=$(med cpu "$key-peer"); jw=$(med wall "$key-fast"); jc=$(med cpu "$key-fast")
  awk -v doc="$1" -v q="$2" -v aw="$aw" -v ac="$ac" -v pw="$pw" -v pc="$pc" -v jw="$jw" -v jc="$jc" \
      -v b="$(med bytes "$key-peer")" -v tp="$(med tree_peak_kb "$key-peer")" 'BEGIN {
    printf "%-6s %-6s %-5s %8.3f %8.3f %8.3f %8.3f %6.2f %8s %8s %8s %9.1f %9.2f %9s\n",
           doc, q, "peer", aw, ac, pw, pc, pw / aw, "-", "-", "-", tp / 1024, b / 1e6, "-"
    n = doc "_" q
    printf "counter %s_job_per_peer_chain %.4f\ncounter %s_job_cpu_per_peer_chain %.4f\n", n, jw / pw, n, jc / pc }' \
    >> "$work/table"
}
for ((d = 0; d < ${#docs[@]}; d += 2)); do
  for ((q = 0; q < ${#qualities[@]}; q += 2)); do
    key=${docs[d]}-${qualities[q]}
    [ -s "$work/$key-alone.runs" ] || continue  # TRV_BENCH_PAGE_ROUNDS=0
    # (The stream carries the clock: the golden streams compare its bytes.)
    if [ "$(cat "$work/$key"-fast*.runs "$work/$key"-slow*.runs | field bytes | sort -u | wc -l)" -ne 1 ]; then
      echo "print-job: $key: the stream's size differs between runs" >&2
      exit 1
    fi
    aw=$(med wall "$key-alone"); ac=$(med cpu "$key-alone")
    readers=(fast slow)
    [ -n "${TRV_BENCH_BASELINE:-}" ] && readers+=(fast0 slow0)
    for reader in "${readers[@]}"; do
      fast_self=$(med self_cpu "$key-${reader/slow/fast}")
      r=$key-$reader
      jw=$(med wall "$r"); jc=$(med cpu "$r"); dc=$(med self_cpu "$r")
      dp=$(med peak_kb "$r"); da=$(med anon_kb "$r"); tp=$(med tree_peak_kb "$r"); b=$(med bytes "$r")
      awk -v doc="${docs[d]}" -v q="${qualities[q]}" -v rd="$reader" -v aw="$aw" -v ac="$ac" -v jw="$jw" \
          -v jc="$jc" -v dc="$dc" -v dp="$dp" -v da="$da" -v tp="$tp" -v b="$b" -v fs="$fast_self" 'BEGIN {
        printf "%-6s %-6s %-5s %8.3f %8.3f %8.3f %8.3f %6.2f %8.3f %8.1f %8.1f %9.1f %9.2f %9.2f\n",
               doc, q, rd, aw, ac, jw, jc, jw / aw, dc, dp / 1024, da / 1024, tp / 1024, b / 1e6, dc / fs
        n = doc "_" q "_" rd
        printf "counter %s_job_per_pdftoraster %.4f\ncounter %s_driver_peak_MiB %.2f\n", n, jw / aw, n, dp / 1024
        printf "counter %s_job_peak_MiB %.2f\ncounter %s_driver_cpu_s %.3f\n", n, tp / 1024, n, dc
        printf "counter %s_driver_cpu_per_fast %.3f\n", n, dc / fs
        printf "counter %s_driver_heap_MiB %.2f\n", n, da / 1024 }' >> "$work/table"
    done
    peer_table "${docs[d]}" "${qualities[q]}"
  done
done
# The rasterizer's start after the driver's (2 ms samples).
printf '%-6s %-6s %-5s %9s %13s\n' doc quality reader "start s" "driver faults" >> "$work/table"
for ((d = 0; d < ${#docs[@]}; d += 2)); do
  for ((q = 0; q < ${#qualities[@]}; q += 2)); do
    for reader in fast fast0; do
      r=${docs[d]}-${qualities[q]}-$reader
      [ -s "$work/$r.runs" ] || continue
      awk -v doc="${docs[d]}" -v q="${qualities[q]}" -v rd="$reader" -v s="$(med first_s "$r")" \
          -v f="$(med first_faults "$r")" 'BEGIN {
        printf "%-6s %-6s %-5s %9.4f %13d\n", doc, q, rd, s, f
        n = doc "_" q "_" rd
        printf "counter %s_rasterizer_start_s %.4f\ncounter %s_driver_faults_at_rasterizer_start %d\n", n, s, n, f }' \
        >> "$work/table"
    done
  done
done
# The rounds as pairs: "RATIO SAME" a round, SAME 1 when pdftoraster's CPU
# time in the job (the job's less the driver's own) is within 15% of the
# alone run's.
pair_ratios() {  # key, reader
  paste -d ' ' <(field wall < "$work/$1-alone.runs") <(field cpu < "$work/$1-alone.runs") \
    <(field wall < "$work/$1-$2.runs") <(field cpu < "$work/$1-$2.runs") <(field self_cpu < "$work/$1-$2.runs") |
    awk '{ s = ($4 - $5) / $2; print $3 / $1, (s > 0.85 && s < 1.15) ? 1 : 0 }'
}
printf '%-6s %-6s %-5s %7s %13s %15s\n' doc quality reader rounds "paired ratio" "at one speed" >> "$work/table"
for ((d = 0; d < ${#docs[@]}; d += 2)); do
  for ((q = 0; q < ${#qualities[@]}; q += 2)); do
    key=${docs[d]}-${qualities[q]}
    [ -s "$work/$key-alone.runs" ] || continue
    for reader in fast slow fast0 slow0; do
      [ -s "$work/$key-$reader.runs" ] || continue
      pair_ratios "$key" "$reader" > "$work/$key-$reader.pairs"
      all=$(cut -d ' ' -f 1 "$work/$key-$reader.pairs" | median)
      same=$(awk '$2 { print $1 }' "$work/$key-$reader.pairs" | median)
      count=$(awk '$2' "$work/$key-$reader.pairs" | wc -l)
      awk -v doc="${docs[d]}" -v q="${qualities[q]}" -v rd="$reader" -v n="$(wc -l < "$work/$key-$reader.pairs")" \
          -v all="$all" -v same="$same" -v c="$count" 'BEGIN {
        printf "%-6s %-6s %-5s %7d %13.2f %9s (%2d)\n", doc, q, rd, n, all, c ? sprintf("%.2f", same) : "-", c
        name = doc "_" q "_" rd
        printf "counter %s_job_per_pdftoraster_paired %.4f\n", name, all
        if (c) printf "counter %s_job_per_pdftoraster_at_one_speed %.4f\n", name, same }' >> "$work/table"
    done
  done
done
grep -v '^counter' "$work/table"
grep '^counter' "$work/table"
