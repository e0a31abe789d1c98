#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh, which serves the queue PPD:
# the pre-filter steps of the raster filter job, started as cupsd starts a
# filter, with the simulated printer of DMFInfo.bundle as the device.
#  1. A model with the digital-photo flag whose enhancer (a stand-in that
#     writes nothing) yields no raster: "Skipping pre-filter for job", then
#     the PDF-to-raster program alone prints the page.
#  2. The shipped model (no such flag) never runs the enhancer and fails at
#     once, without a retry, when there is no raster.
#  3. Standard input that fails in the middle of the data: the job fails and
#     its partial copy is removed.
#  4. A cancel just after the rasterizer failed is a cancel, not a failure.
#  5. The rasterizer starts before the model with the options the queue's PPD
#     gives; a PPD that gives other ones than the model, or none (an older
#     PPD), prints the same stream through one rasterizer with the model's.
#  6. The same through the bundle's start program, which starts the
#     rasterizer before the driver loads; its input cut, a cancel meanwhile;
#     a queue PPD its reader refuses (libcups reads it) leaves the job to the
#     driver, which prints the same stream.
# Arguments: the job program, the driver bundle it reads, the sample PDF.
set -uo pipefail
job=$1
bundle=$2
pdf=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$here/../../../../testsupport/cupsd/job-helpers.sh"
failures=0
work=$TRV_CUPSD_ROOT/out/prefilter
mkdir -p "$work"

sed "s/@STATE@/kIdleState/" "$here/scenario.plist.in" > "$work/idle.plist"

# The digital-photo model: a copy of the driver bundle's data with the flag
# added to the model's description; the job program in the copy's MacOS
# folder finds its data there.
photo=$work/Photo.bundle
mkdir -p "$photo/Contents/MacOS"
cp -a "$bundle/Contents/Info.plist" "$bundle/Contents/Resources" "$bundle/Contents/PlugIns" "$photo/Contents/"
model=$photo/Contents/Resources/XMLData/Printers/Varnholt_Quenby.xml
sed -i 's|^\(\t*\)<other-printer-settings>$|&\n\1\t<digital-photo/>|' "$model"
grep -q '<digital-photo/>' "$model" || fail "the fixture has no digital-photo flag"
ln -f "$job" "$photo/Contents/MacOS/" 2>/dev/null || cp "$job" "$photo/Contents/MacOS/"
photo_job=$photo/Contents/MacOS/$(basename "$job")

# The enhancer's stand-in records its command line and writes nothing.
cat > "$work/enhancer" <<STANDIN
#!/bin/sh
echo "\$@" >> "$work/enhancer.args"
cat > /dev/null
STANDIN
chmod 0755 "$work/enhancer"

# Runs one job in the foreground: name, job program, options, input file, and
# the command to run it under (may be empty). Sets `rc`.
run_job() {
  local name=$1 program=$2 options=$3 input=$4
  shift 4
  mkdir -p "$work/$name.tmp"
  env -i "PATH=/usr/bin:/bin" "CHARSET=utf-8" "LANG=en.UTF-8" "SOFTWARE=CUPS/2.4.2" "CONTENT_TYPE=application/pdf" \
    "FINAL_CONTENT_TYPE=application/vnd.cups-raster" "PRINTER=$TRV_CUPSD_QUEUE" "CUPS_SERVER=$CUPS_SERVER" \
    "IPP_PORT=${CUPS_SERVER##*:}" "DEVICE_URI=usb://Varnholt/Quenby?serial=Drell0001" "CUPS_SERVERBIN=/usr/lib/cups" \
    "CUPS_SERVERROOT=/etc/cups" "CUPS_DATADIR=/usr/share/cups" "TMPDIR=$work/$name.tmp" \
    "TRV_DMF_SCENARIO=$work/idle.plist" "TRV_IMAGER_PROGRAM=$work/enhancer" \
    "PPD=$TRV_CUPSD_ROOT/etc/ppd/$TRV_CUPSD_QUEUE.ppd" \
    "$@" "$program" 7 tester "Disc $name" 1 "$options" < "$input" > "$work/$name.stream" 2> "$work/$name.log"
  rc=$?
  [ -z "$(ls -A "$work/$name.tmp")" ] || fail "$name: left $(ls "$work/$name.tmp")"
}

# 1. At best quality the enhancer has work (black extraction).
run_job photo "$photo_job" "OutputMode=best" "$pdf"
[ "$rc" -eq 0 ] || fail "photo: exit status $rc"
[ "$(grep -c . "$work/enhancer.args" 2>/dev/null)" = 1 ] || fail "photo: the enhancer did not run once"
grep -q 'QVSmartBlackExtraction="true"' "$work/enhancer.args" || fail "photo: the enhancer's options: $(cat "$work/enhancer.args")"
[ "$(grep -cxF 'DEBUG: Skipping pre-filter for job' "$work/photo.log")" -eq 1 ] ||
  fail "photo: not one skipping line"
grep -q '^PAGE: 1 1' "$work/photo.log" || fail "photo: no page after the retry"
[ "$(tail -c 30 "$work/photo.stream" | od -An -c | tr -d ' \n')" = \
  "$(printf '\033E\033%%-12345X@PJL EOJ\r\n\033%%-12345X' | od -An -c | tr -d ' \n')" ] ||
  fail "photo: the stream does not end with the end of job"

# 2. The shipped model, a PDF that gives no raster: no enhancer, no retry.
rm -f "$work/enhancer.args"
printf '%%PDF-1.4\nnot really a PDF\n' > "$work/malformed.pdf"
run_job plain "$job" "OutputMode=best" "$work/malformed.pdf"
[ "$rc" -eq 1 ] || fail "plain: exit status $rc, not 1"
[ ! -e "$work/enhancer.args" ] || fail "plain: the enhancer ran for a model without the flag"
grep -qF 'Unable to open CUPS raster for reading' "$work/plain.log" || fail "plain: no raster message"
! grep -qF 'Skipping pre-filter' "$work/plain.log" || fail "plain: retried"

# 3. Standard input failing after the PDF's bytes were copied.
run_job cutstdin "$job" "" /dev/null python3 "$here/failing-stdin.py" "$pdf" "$work/cutstdin.tmp" --
[ "$rc" -eq 1 ] || fail "cutstdin: exit status $rc, not 1"
grep -qxF 'ERROR: Cannot save stdin data to temporary file ""' "$work/cutstdin.log" ||
  fail "cutstdin: no ERROR line: $(grep -E '^(ERROR|DEBUG: copying)' "$work/cutstdin.log")"
! grep -qF 'copying stdin data' "$work/cutstdin.log" || fail "cutstdin: the cut copy was taken as the print file"

# 4. A cancel that reaches the job just after the rasterizer failed (CUPS
#    signals a job's filters together): the job ends as cancelled, without
#    the unreadable document's error line.
#    The job's wrapper: runs it and signals it once its log has a line
#    matching PATTERN (or after 30 s).
cat > "$work/cancel-when" <<'WRAPPER'
#!/usr/bin/env bash
pattern=$1 log=$2
shift 2
"$@" <&0 &
pid=$!
for _ in $(seq 1 3000); do
  grep -q "$pattern" "$log" 2>/dev/null && break
  sleep 0.01
done
kill -TERM "$pid"
wait "$pid"
WRAPPER
chmod 0755 "$work/cancel-when"
run_job cancelled "$job" "" "$work/malformed.pdf" "$work/cancel-when" '^DEBUG: PID [0-9]* (.*pdftoraster) *exited' \
  "$work/cancelled.log"
[ "$rc" -eq 0 ] || fail "cancelled: exit status $rc, not 0"
! grep -q '^ERROR:' "$work/cancelled.log" || fail "cancelled: $(grep '^ERROR:' "$work/cancelled.log")"

# Whether two jobs' streams are the same with the clock they carry blanked
# (the job's time stamp to the second, the born-on date as hex seconds and
# minutes), from the first second to the last.
same_stream() {  # name, name, first second, last second
  python3 - "$work/$1.stream" "$work/$2.stream" "$3" "$4" <<'COMPARE'
import sys, time
def blank(path):
    data = open(path, "rb").read()
    for form in ("%Y%m%d%H%M%S", "%Y%m%d%H%M"):
        for t in range(int(sys.argv[3]), int(sys.argv[4]) + 1):
            text = time.strftime(form, time.gmtime(t)).encode()
            data = data.replace(text, b"#" * len(text))
    for t in range(int(sys.argv[3]), int(sys.argv[4]) + 1):
        text = b"%08x" % t
        data = data.replace(text, b"#" * len(text))
    return data
a, b = blank(sys.argv[1]), blank(sys.argv[2])
sys.exit(0 if a == b and len(a) > 1000 else 1)
COMPARE
}

# 5. The same job with the queue's PPD, with one whose rasterizer options
#    are not the model's, and with one without them.
queue_ppd=$TRV_CUPSD_ROOT/etc/ppd/$TRV_CUPSD_QUEUE.ppd
sed 's/^\(\*TRVRasterizerOptions [^:]*: "\).*"$/\1Resolution=300x300dpi TRVICCProfileId2=c"/' "$queue_ppd" > "$work/other.ppd"
grep -v '^\*TRVRasterizerOptions' "$queue_ppd" > "$work/older.ppd"
sed 's/^\(\*FileSystem: .*\)$/\1\n*VendorNote: "a keyword the start program does not read"/' "$queue_ppd" > "$work/odd.ppd"
grep -q '^\*VendorNote' "$work/odd.ppd" || fail "odd: the fixture's PPD has no line the start program refuses"
grep -q '^\*TRVRasterizerOptions disc-matte.best: "Resolution=1200x1200dpi TRVICCProfileId2=b"$' "$queue_ppd" ||
  fail "early: the queue's PPD has no rasterizer options of matte at best quality"
grep -q '^\*TRVRasterizerOptions disc-matte.best: "Resolution=300x300dpi' "$work/other.ppd" ||
  fail "early: the fixture's PPD gives the model's options"
# The job reads its queue's PPD from the scheduler: a queue for each.
for name in other older odd; do
  lpadmin -p "prefilter-$name" -E -v "file:///dev/null" -P "$work/$name.ppd" 2>/dev/null ||
    fail "$name: no queue"
done
first=$(date +%s)
for name in early other older; do
  queue=$TRV_CUPSD_QUEUE
  [ "$name" = early ] || queue=prefilter-$name
  run_job "$name" "$job" "OutputMode=best" "$pdf" "PRINTER=$queue" "PPD=$TRV_CUPSD_ROOT/etc/ppd/$queue.ppd"
  [ "$rc" -eq 0 ] || fail "$name: exit status $rc"
  grep -q '^PAGE: 1 1' "$work/$name.log" || fail "$name: no page"
done
last=$(date +%s)
starts() { grep -c '^DEBUG: Started filter: .*/pdftoraster PID' "$work/$1.log"; }
told() { grep -a '^DEBUG: argv\[5\]=' "$work/$1.log" | tail -n 1; }
grep -qxF "DEBUG: The rasterizer started with the options of the queue's PPD" "$work/early.log" ||
  fail "early: the rasterizer did not start before the model"
grep -qxF 'DEBUG: The model gives the rasterizer the same options: it goes on' "$work/early.log" ||
  fail "early: the model's options were not found the same"
[ "$(starts early)" = 1 ] || fail "early: $(starts early) rasterizers"
grep -qxF "DEBUG: The model gives the pre-filters other options than the queue's PPD: they start again" \
  "$work/other.log" || fail "other: no second start"
[ "$(starts other)" = 2 ] || fail "other: $(starts other) rasterizers, not 2"
grep -qxF "DEBUG: The queue's PPD does not give the rasterizer's options: it starts with the model" \
  "$work/older.log" || fail "older: started before the model"
[ "$(starts older)" = 1 ] || fail "older: $(starts older) rasterizers"
for name in other older; do
  [ "$(told "$name")" = "$(told early)" ] || fail "$name: the rasterizer's options: $(told "$name")"
  same_stream early "$name" "$first" "$last" || fail "$name: another stream"
done

# 6. The bundle's program, the start program: it starts the rasterizer with
#    the options of the queue's PPD and runs the driver, which takes it over
#    (at normal quality); with other options than the model's the driver
#    starts it again, with an older PPD the driver starts it: one stream. Input
#    cut half-way fails the job; a cancel while the driver loads cancels it
#    and leaves no rasterizer running.
start=$bundle/Contents/MacOS/Platterline
for name in early other older odd; do
  queue=$TRV_CUPSD_QUEUE
  [ "$name" = early ] || queue=prefilter-$name
  run_job "start-$name" "$start" "" "$pdf" "PRINTER=$queue" "PPD=$TRV_CUPSD_ROOT/etc/ppd/$queue.ppd"
  [ "$rc" -eq 0 ] || fail "start-$name: exit status $rc"
  grep -q '^PAGE: 1 1' "$work/start-$name.log" || fail "start-$name: no page"
done
last=$(date +%s)
took() { grep -cxF 'DEBUG: The driver took over the rasterizer the start program started' "$work/$1.log"; }
[ "$(took start-early)" = 1 ] || fail "start-early: the driver did not take the rasterizer over"
grep -qxF 'DEBUG: The model gives the rasterizer the same options: it goes on' "$work/start-early.log" ||
  fail "start-early: the model's options were not found the same"
[ "$(starts start-early)" = 1 ] || fail "start-early: $(starts start-early) rasterizers"
[ "$(took start-other)" = 1 ] || fail "start-other: the driver did not take the rasterizer over"
grep -qxF "DEBUG: The model gives the pre-filters other options than the queue's PPD: they start again" \
  "$work/start-other.log" || fail "start-other: no second start"
[ "$(starts start-other)" = 2 ] || fail "start-other: $(starts start-other) rasterizers, not 2"
[ "$(took start-older)" = 0 ] || fail "start-older: a rasterizer was started before the driver"
grep -qxF "DEBUG: The queue's PPD does not give the rasterizer's options: it starts with the model" \
  "$work/start-older.log" || fail "start-older: started before the model"
[ "$(took start-odd)" = 0 ] || fail "start-odd: a rasterizer was started before the driver"
grep -qF "DEBUG: The start program leaves the job to the driver: the queue's PPD is read by the driver alone: line" \
  "$work/start-odd.log" || fail "start-odd: no line saying why the driver starts the rasterizer"
grep -qxF "DEBUG: The rasterizer started with the options of the queue's PPD" "$work/start-odd.log" ||
  fail "start-odd: the driver did not start the rasterizer from the queue's PPD"
[ "$(starts start-odd)" = 1 ] || fail "start-odd: $(starts start-odd) rasterizers"
for name in other older odd; do
  [ "$(told "start-$name")" = "$(told start-early)" ] ||
    fail "start-$name: the rasterizer's options: $(told "start-$name")"
  same_stream start-early "start-$name" "$first" "$last" || fail "start-$name: another stream"
done

run_job start-cutstdin "$start" "" /dev/null python3 "$here/failing-stdin.py" "$pdf" "$work/start-cutstdin.tmp" --
[ "$rc" -eq 1 ] || fail "start-cutstdin: exit status $rc, not 1"
grep -qxF 'ERROR: Cannot save stdin data to temporary file ""' "$work/start-cutstdin.log" ||
  fail "start-cutstdin: no ERROR line: $(grep -E '^(ERROR|DEBUG: copying)' "$work/start-cutstdin.log")"

# The cancel as the rasterizer has started, before the driver has loaded.
run_job start-cancel "$start" "" "$pdf" "$work/cancel-when" '^DEBUG: The rasterizer started with' "$work/start-cancel.log"
[ "$rc" -eq 0 ] || fail "start-cancel: exit status $rc, not 0"
[ "$(grep -cF 'Canceling job' "$work/start-cancel.log")" -eq 1 ] || fail "start-cancel: not one Canceling job line"
! grep -q '^ERROR:' "$work/start-cancel.log" || fail "start-cancel: $(grep '^ERROR:' "$work/start-cancel.log")"
rasterizer=$(sed -n 's/^DEBUG: Started filter: .*pdftoraster PID \([0-9]*\) .*/\1/p' "$work/start-cancel.log" | head -n 1)
[ -n "$rasterizer" ] || fail "start-cancel: no rasterizer started"
[ -z "$rasterizer" ] || ! kill -0 "$rasterizer" 2>/dev/null || fail "start-cancel: the rasterizer still runs"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); files in $work" >&2
  exit 1
fi
echo "pre-filter runs: all passed"
