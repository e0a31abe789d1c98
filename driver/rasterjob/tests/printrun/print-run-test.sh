#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh, which serves the queue PPD:
# starts the raster filter job directly with the arguments and environment
# cupsd gives a filter, the simulated printer of DMFInfo.bundle as the device,
# and checks the printer stream (decoded by trv-pcl), the exit status, the
# log lines and that no temporary file or child program is left.
# Arguments: the job program, trv-pcl, the sample PDF.
set -uo pipefail
job=$1
pcl=$2
pdf=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$TRV_CUPSD_ROOT/out/printrun
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

scenario() {  # printer state[, name, status entries over those of every update]
  local name=${2:-$1} updates=
  [ -n "${3:-}" ] && updates="<key>updates</key><array><dict>$3</dict></array>"
  sed -e "s/@STATE@/$1/" -e "s|<!--@UPDATES@-->|$updates|" "$here/scenario.plist.in" > "$work/scenario-$name.plist"
  echo "$work/scenario-$name.plist"
}

# Stand-ins for the PDF-to-raster program, in a server-bin folder of their own.
standin() {  # name, script body
  mkdir -p "$work/$1/filter"
  printf '#!/bin/sh\n%s\n' "$2" > "$work/$1/filter/pdftoraster"
  chmod 0755 "$work/$1/filter/pdftoraster"
  echo "$work/$1"
}

# Starts one job in the background: name, server bin, scenario, options,
# "stdin" or "file". Sets `pid`; the job writes NAME.stream and NAME.log.
start_job() {
  local name=$1 serverbin=$2 scen=$3 options=$4 input=$5
  mkdir -p "$work/$name.tmp"
  local -a env=(
    "PATH=/usr/bin:/bin" "CHARSET=utf-8" "LANG=en.UTF-8" "SOFTWARE=CUPS/2.4.2" "CONTENT_TYPE=application/pdf"
    "FINAL_CONTENT_TYPE=application/vnd.cups-raster" "PRINTER=$TRV_CUPSD_QUEUE" "CUPS_SERVER=$CUPS_SERVER"
    "IPP_PORT=${CUPS_SERVER##*:}" "DEVICE_URI=usb://Varnholt/Quenby?serial=Drell0001" "CUPS_SERVERBIN=$serverbin"
    "CUPS_SERVERROOT=/etc/cups" "CUPS_DATADIR=/usr/share/cups" "CUPS_FONTPATH=/usr/share/cups/fonts"
    "CUPS_STATEDIR=/run/cups" "CUPS_REQUESTROOT=/var/spool/cups" "CUPS_DOCROOT=/usr/share/cups/doc-root"
    "TMPDIR=$work/$name.tmp" "TRV_DMF_SCENARIO=$scen" "PPD=$TRV_CUPSD_ROOT/etc/ppd/$TRV_CUPSD_QUEUE.ppd")
  [ -n "${wait_limits:-}" ] && env+=("TRV_TEST_WAIT_LIMITS=$wait_limits")
  if [ "$input" = file ]; then
    cp "$pdf" "$work/$name.pdf"
    ${wrap[@]+"${wrap[@]}"} env -i "${env[@]}" "$job" 7 tester "Disc $name" 1 "$options" "$work/$name.pdf" \
      < /dev/null > "$work/$name.stream" 2> "$work/$name.log" &
  else
    ${wrap[@]+"${wrap[@]}"} env -i "${env[@]}" "$job" 7 tester "Disc $name" 1 "$options" \
      < "$pdf" > "$work/$name.stream" 2> "$work/$name.log" &
  fi
  pid=$!
}

finish_job() {  # name, expected exit status; checks nothing is left behind
  local name=$1 expected=$2 rc
  wait "$pid"
  rc=$?
  if [ "$rc" -ne "$expected" ]; then
    fail "$name: exit status $rc, not $expected"
    # What the job said last: the scheduler's test keeps no folder behind.
    tail -n 15 "$work/$name.log" | sed "s/^/  $name: /" >&2
  fi
  [ -z "$(ls -A "$work/$name.tmp")" ] || fail "$name: left $(ls "$work/$name.tmp")"
  if pgrep -f "$work/$name" > /dev/null; then
    fail "$name: a child program is left"
    pkill -KILL -f "$work/$name" || true
  fi
}

# Its waits are made for an idle machine of several cores: on a small or
# busy one they are multiplied by the factor of the scheduler tests' time
# limits (cmake/TRVTargets.cmake).
wait_factor=${TRV_SCHEDULER_TEST_TIMEOUT_FACTOR:-1}
[[ $wait_factor =~ ^[1-9][0-9]*$ ]] || wait_factor=1
wait_text() {  # file, fixed text; up to 20 s times the factor
  for _ in $(seq $((200 * wait_factor))); do
    grep -qF -- "$2" "$1" && return 0
    sleep 0.1
  done
  return 1
}

ends_with_end_of_job() {  # name: the last bytes are the printer's end of job
  # (a cancelled page is padded with zeros for the printer, which a decoder
  # of whole commands need not follow, so the bytes themselves are compared)
  [ "$(tail -c 30 "$work/$1.stream" | od -An -c | tr -d ' \n')" = \
    "$(printf '\033E\033%%-12345X@PJL EOJ\r\n\033%%-12345X' | od -An -c | tr -d ' \n')" ]
}

idle=$(scenario kIdleState)
real=/usr/lib/cups

# Most jobs render the same label with the same options, a second or more of
# the real program's CPU each time: a stand-in keeps each render's raster,
# messages and exit status by its copies, options, PPD and input, and gives
# them back for the same ones. A render that does not end leaves nothing kept.
renders=$work/renders
mkdir -p "$renders"
cached=$(standin cached "in=\$(mktemp '$renders/in.XXXXXX') || exit 1
if [ -n \"\${6:-}\" ]; then cat -- \"\$6\"; else cat; fi > \"\$in\" || { rm -f \"\$in\"; exit 1; }
key=\$({ printf '%s\\n' \"\$4\" \"\$5\"; cat -- \"\$PPD\" \"\$in\"; } | sha256sum | cut -c1-64)
kept='$renders'/\$key
if [ ! -e \"\$kept.status\" ]; then
  $real/filter/pdftoraster \"\$1\" \"\$2\" \"\$3\" \"\$4\" \"\$5\" \"\$in\" > \"\$in.ras\" 2> \"\$in.err\"
  echo \$? > \"\$in.status\"
  mv \"\$in.ras\" \"\$kept.ras\"; mv \"\$in.err\" \"\$kept.err\"; mv \"\$in.status\" \"\$kept.status\"
fi
rm -f \"\$in\"
cat \"\$kept.err\" >&2
cat \"\$kept.ras\"
exit \"\$(cat \"\$kept.status\")\"")

# The numbered parts below are independent (each job has its own files): each
# runs in a subshell, a few at once, and counts its failures in its exit
# status.
lanes=3
parts=()
part_done() {  # waits for the oldest parts until fewer than `lanes` run
  while [ ${#parts[@]} -gt 0 ] && [ ${#parts[@]} -ge "$lanes" ]; do
    wait "${parts[0]}"
    failures=$((failures + $?))
    parts=("${parts[@]:1}")
  done
}

part_done
(
failures=0
# 1. The PDF on standard input and as a file, in both qualities.
for input in stdin file; do
  for quality in normal best; do
    name=print-$input-$quality
    start_job "$name" "$cached" "$idle" "OutputMode=$quality com.qv.print.PrintSettingsST.QVPrintQuality=$quality" "$input"
    finish_job "$name" 0
    dpi=600; [ "$quality" = best ] && dpi=1200
    grep -q "^DEBUG: argv\[5\]=.*Resolution=\"${dpi}x${dpi}dpi\"" "$work/$name.log" ||
      fail "$name: pdftoraster was not asked for ${dpi} dpi"
    ! grep -q 'argv\[5\]=.*com\.qv\.print\.PrintSettingsST\.' "$work/$name.log" ||
      fail "$name: a private print-settings option reached pdftoraster"
    grep -q '^PAGE: 1 1' "$work/$name.log" || fail "$name: no page reported"
    "$pcl" --png "$work/$name" "$work/$name.stream" > "$work/$name.listing" 2>&1 ||
      fail "$name: trv-pcl cannot decode the stream"
    [ -s "$work/$name-page1-plane1.png" ] || fail "$name: no picture of the colour plane"
    grep -q "ESC\*t${dpi}R" "$work/$name.listing" || fail "$name: the stream is not at ${dpi} dpi"
    ends_with_end_of_job "$name" || fail "$name: the stream does not end with the end of job"
  done
done
# The settings come from the queue's settings cache; the queue's reasons are
# cleared when the job starts (before the printer gets its first page: the
# rasterizer itself starts before the job's status is set up) and again when
# it ends.
grep -qF 'Job settings from the cache "Settings/Varnholt_Quenby.jtz"' "$work/print-stdin-normal.log" ||
  fail "print-stdin-normal: the settings cache was not used"
awk '/^STATE: -/ { if (!started) before = 1; if (paged) after = 1 }
     /^INFO: Printing page 1,/ { started = 1 } /^PAGE: 1 1/ { paged = 1 }
     END { exit !(before && after) }' "$work/print-stdin-normal.log" ||
  fail "print-stdin-normal: the reasons were not cleared at the start and the end"

# Each page is reported in the debug lines.
for line in "DEBUG: Page Number: 1" "DEBUG: cupsWidth:        " "DEBUG: Clipping Rect: top= " \
            "DEBUG: Padding Sizes: top= "; do
  grep -qF -- "$line" "$work/print-stdin-normal.log" || fail "print-stdin-normal: no line \"$line\""
done
exit "$failures"
) &
parts+=("$!")

part_done
(
failures=0
# 2. Rasters the page refuses: the job fails, the device still gets the end of the job.
cut=$(standin cut "$cached/filter/pdftoraster \"\$@\" | head -c 3000000")
start_job cut "$cut" "$idle" "" stdin
finish_job cut 1
grep -q '^ERROR:' "$work/cut.log" || fail "cut: no ERROR line"
ends_with_end_of_job cut || fail "cut: the stream does not end with the end of job"

badheader=$(standin badheader "$cached/filter/pdftoraster \"\$@\" | python3 -c '
import sys
data = bytearray(sys.stdin.buffer.read())
data[388:392] = (5).to_bytes(4, \"little\")
sys.stdout.buffer.write(data)'")
start_job badheader "$badheader" "$idle" "" stdin
finish_job badheader 1
grep -q '^ERROR:.*cupsBitsPerColor' "$work/badheader.log" || fail "badheader: no ERROR line naming cupsBitsPerColor"
ends_with_end_of_job badheader || fail "badheader: the stream does not end with the end of job"

# A job that cannot begin (the scheduler has no such queue): an ERROR line, exit 1, no device output.
queue_saved=$TRV_CUPSD_QUEUE; TRV_CUPSD_QUEUE=no-such-queue
start_job nobegin "$cached" "$idle" "" stdin
TRV_CUPSD_QUEUE=$queue_saved
finish_job nobegin 1
grep -q '^ERROR: Unable to begin the job' "$work/nobegin.log" || fail "nobegin: no ERROR line"
[ ! -s "$work/nobegin.stream" ] || fail "nobegin: the device got data"
# The same job cancelled as it begins (the scheduler's SIGTERM while the
# printer is still being asked): the cancel is no error for the user to read.
TRV_CUPSD_QUEUE=no-such-queue
start_job nobegin-cancelled "$cached" "$idle" "" stdin
TRV_CUPSD_QUEUE=$queue_saved
# It fails at once and then waits two seconds for a stop that may follow:
# the cancel comes inside that wait (a fixed sleep could land before the
# driver had loaded, on a loaded machine).
wait_text "$work/nobegin-cancelled.log" "waiting for a cancel that may follow" || fail "nobegin-cancelled: the job never said it waits for a cancel"
kill -TERM "$pid"
finish_job nobegin-cancelled 1
! grep '^ERROR:' "$work/nobegin-cancelled.log" || fail "nobegin-cancelled: an ERROR line for a cancelled job"
exit "$failures"
) &
parts+=("$!")

part_done
(
failures=0
# 3. A pre-filter that fails gives its status; a malformed PDF gives no raster.
exit3=$(standin exit3 'cat > /dev/null; exit 3')
start_job exit3 "$exit3" "$idle" "" stdin
finish_job exit3 3
printf '%%PDF-1.4\nnot really a PDF\n' > "$work/malformed.in"
pdf_saved=$pdf; pdf=$work/malformed.in
start_job malformed "$cached" "$idle" "" stdin
finish_job malformed 1
pdf=$pdf_saved
grep -qF 'Unable to open CUPS raster for reading' "$work/malformed.log" || fail "malformed: no raster message"
exit "$failures"
) &
parts+=("$!")

part_done
(
failures=0
# 4. Cancel during the pre-filters and in the middle of a page; later signals change nothing.
slow=$(standin slow "sleep 3; exec $cached/filter/pdftoraster \"\$@\"")
start_job cancel-prefilter "$slow" "$idle" "" stdin
wait_text "$work/cancel-prefilter.log" "Started filter" || fail "cancel-prefilter: the pre-filter did not start"
kill -TERM "$pid"; sleep 0.2; kill -TERM "$pid" 2>/dev/null; kill -USR1 "$pid" 2>/dev/null
finish_job cancel-prefilter 0
[ "$(grep -cF 'Canceling job' "$work/cancel-prefilter.log")" -eq 1 ] || fail "cancel-prefilter: not one Canceling job line"

midpage=$(standin midpage "$cached/filter/pdftoraster \"\$@\" > \"\$TMPDIR/../midpage.ras\"
head -c 6000000 \"\$TMPDIR/../midpage.ras\"; sleep 3; tail -c +6000001 \"\$TMPDIR/../midpage.ras\"")
start_job cancel-midpage "$midpage" "$idle" "" stdin
wait_text "$work/cancel-midpage.log" "Printing page 1" || fail "cancel-midpage: no page started"
kill -TERM "$pid"; sleep 0.2; kill -TERM "$pid" 2>/dev/null; kill -USR1 "$pid" 2>/dev/null
finish_job cancel-midpage 0
[ "$(grep -cF 'Canceling job' "$work/cancel-midpage.log")" -eq 1 ] || fail "cancel-midpage: not one Canceling job line"
ends_with_end_of_job cancel-midpage || fail "cancel-midpage: the stream does not end with the end of job"
rm -f "$work/midpage.ras"

# A pre-filter that ignores SIGTERM: the cancel alarm ends the job (status 0),
# kills the program and removes the temporary file.
stubborn=$(standin stubborn "trap '' TERM; sleep 60")
start_job cancel-hung "$stubborn" "$idle" "" stdin
wait_text "$work/cancel-hung.log" "Started filter" || fail "cancel-hung: the pre-filter did not start"
sleep 0.5
kill -TERM "$pid"
finish_job cancel-hung 0
exit "$failures"
) &
parts+=("$!")

part_done
(
failures=0
# 5. A fatal error of the printer: reported, then CUPS's SIGTERM ends the hand-shake; exit 1.
start_job fatal "$cached" "$(scenario kHardErrorState)" "" stdin
wait_text "$work/fatal.log" "hardware error" || fail "fatal: the error was not reported"
sleep 0.5
kill -TERM "$pid" 2>/dev/null
finish_job fatal 1
exit "$failures"
) &
parts+=("$!")

part_done
(
failures=0
# 6. The waits end at their limits (shortened for the test) and the job goes
# on: a printer never ready for the job that asks to go on reporting after
# it; a slow pre-filter lets the keep-alive interval pass (it starts before
# the model is loaded and the readiness wait begins, so it is slower than
# both, even on a loaded machine, and the interval).
wait_limits="2,2,1"
slowstart=$(standin slowstart "echo 'DEBUG: the slow pre-filter starts' >&2; sleep 8; exec $cached/filter/pdftoraster \"\$@\"")
notready=$(scenario kIdleState notready '<key>printer-ready-for-begin-job</key><false/><key>should-continue-report-status</key><true/>')
start_job waits "$slowstart" "$notready" "" stdin
finish_job waits 0
wait_limits=
grep -qF 'The printer is not ready after 2 s; going on' "$work/waits.log" || fail "waits: the readiness wait did not end at its limit"
grep -qF 'The printer kept the job waiting for 2 s; going on' "$work/waits.log" || fail "waits: the end-of-job wait did not end at its limit"
grep -qi 'keep-alive' "$work/waits.log" || fail "waits: no keep-alive after the interval"
# The pre-filter renders while the job waits for the printer: it started
# before the readiness wait ended.
started=$(grep -nF 'the slow pre-filter starts' "$work/waits.log" | head -n 1 | cut -d: -f1)
not_ready=$(grep -nF 'The printer is not ready after 2 s' "$work/waits.log" | head -n 1 | cut -d: -f1)
[ -n "$started" ] && [ -n "$not_ready" ] && [ "$started" -lt "$not_ready" ] ||
  fail "waits: the pre-filter did not start before the readiness wait ended (lines ${started:-none}, ${not_ready:-none})"
grep -q '^PAGE: 1 1' "$work/waits.log" || fail "waits: no page printed"
ends_with_end_of_job waits || fail "waits: the stream does not end with the end of job"
exit "$failures"
) &
parts+=("$!")

part_done
(
failures=0
# 7. A printer holding only the tri-color cartridge: the job prints with the
# pen configuration it has.
coloronly=$(scenario kIdleState coloronly '<key>supplies-configuration</key><array><dict><key>color</key><string>kPenColorCMY</string></dict></array>')
start_job pens "$cached" "$coloronly" "" stdin
finish_job pens 0
grep -qF 'Pen configuration of the printer: color-only' "$work/pens.log" || fail "pens: the job kept its pen configuration"
grep -q '^PAGE: 1 1' "$work/pens.log" || fail "pens: no page printed"
exit "$failures"
) &
parts+=("$!")

part_done
(
failures=0
# 8. A printer that stays in a recoverable error keeps the job waiting before
# its first page until CUPS cancels it (a cancel while the printer is in
# error ends the job with 1).
start_job nodisc "$cached" "$(scenario kCDMissingErrorState)" "" stdin
wait_text "$work/nodisc.log" "STATE: + media-empty" || fail "nodisc: the error was not reported"
wait_text "$work/nodisc.log" "Started filter" || fail "nodisc: the pre-filter did not start"
sleep 1
grep -qF 'Printing page' "$work/nodisc.log" && fail "nodisc: a page was started into the error"
kill -TERM "$pid" 2>/dev/null
finish_job nodisc 1
[ "$(grep -cF 'Canceling job' "$work/nodisc.log")" -eq 1 ] || fail "nodisc: not one Canceling job line"
exit "$failures"
) &
parts+=("$!")

part_done
(
failures=0
# 9. Job options never switch the dumps on (finish_job finds the job's
# TMPDIR empty). The marker that only
# root can place, here in a private /var/lib, asks for a copy of the printer
# data in the job user's private dump folder, for one job; with
# "QVDontSendPCL" the device gets nothing and the copy is the whole job.
start_job optdumps "$cached" "$idle" "QVDumpRawImage=true QVPrintToDisk=true" stdin
finish_job optdumps 0
wrap=(unshare -m --propagation private -- sh -c 'mount -t tmpfs -o mode=0755 tmpfs /var/lib &&
  mkdir -m 0755 /var/lib/qvpcldump && : > /var/lib/qvpcldump/tempFile || exit 99
  "$@"; rc=$?; [ -e /var/lib/qvpcldump/tempFile ] && echo left > "'"$work"'/tee.marker"; exit $rc' sh)
start_job tee "$cached" "$idle" "QVDontSendPCL=true" stdin
unset wrap
wait "$pid" || fail "tee: exit status $?"
copy=$work/tee.tmp/qvpcldump/qvdebug.pcl
[ -s "$work/tee.stream" ] && fail "tee: the device got $(stat -c %s "$work/tee.stream") bytes"
[ "$(stat -c %a "$work/tee.tmp/qvpcldump" 2>/dev/null)" = 700 ] || fail "tee: the dump folder is not private"
"$pcl" "$copy" > "$work/tee.listing" 2>&1 || fail "tee: trv-pcl cannot read the copy: $(tail -2 "$work/tee.listing")"
grep -q "@PJL EOJ" "$work/tee.listing" || fail "tee: the copy has no end of job"
grep -q '^PAGE: 1 1' "$work/tee.log" || fail "tee: no page reported"
[ -e "$work/tee.marker" ] && fail "tee: the marker was not removed"
rm -rf "$work/tee.tmp/qvpcldump"
exit "$failures"
) &
parts+=("$!")

lanes=0 part_done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); files in $work" >&2
  exit 1
fi
echo "print runs: all passed"
