#!/usr/bin/env bash
# Runs inside testsupport/cupsd/private-cupsd.sh, which serves the queue PPD:
# a cancel of the raster filter job while it reads a hostile raster ends the
# job within 1 s of CPU time (the bound given), wherever in the page the
# cancel comes. The
# stand-in rasterizer writes pages as large as a header may declare, one
# after the other (33.5 MB each, compressed: decoded whole, 824 GB of
# pixels); the job is cancelled (SIGTERM, as CUPS cancels a filter) when it
# has read a given share of a page: in the rows above the disc, at the
# disc's first rows, inside the disc and in the rows below it. Each run
# measures the job's CPU time at the cancel (/proc) and at its end (its
# resource usage as reaped), and checks the end: exit status 0, one
# "Canceling job" line, nothing left in its temporary folder.
# Arguments: the job program, the bound in milliseconds (a sanitizer build
# runs several times slower and does work of its own at the exit).
set -uo pipefail
job=$1
bound_ms=$2
work=$TRV_CUPSD_ROOT/out/cancel
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cat > "$work/idle.plist" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>device-id</key>
	<string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;</string>
	<key>status</key>
	<dict>
		<key>check-sequence</key>
		<array><string>kCheckPrinterAndSuppliesStatus</string></array>
		<key>device-serial-number</key>
		<string>Drell0001</string>
		<key>printer-state</key>
		<string>kIdleState</string>
		<key>printer-ready-for-begin-job</key>
		<true/>
		<key>should-continue-report-status</key>
		<false/>
	</dict>
</dict>
</plist>
EOF

# The stand-in rasterizer: the stream's sync word, then pages for ever (the
# job's cancel ends it). Each page is 2^18 x 2^20 RGB pixels; a row group is
# 256 rows of one row, each code repeating a pixel 128 times.
mkdir -p "$work/bin/filter"
cat > "$work/bin/filter/pdftoraster" <<'EOF'
#!/usr/bin/env python3
import signal, struct, sys
# Ended by a closed pipe as the real rasterizer is, not with an error.
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
def page():
    h = bytearray(1796)
    def put(offset, fmt, *values):
        struct.pack_into(fmt, h, offset, *values)
    put(276, '<II', 600, 600)            # HWResolution
    put(352, '<II', 340, 340)            # PageSize
    put(372, '<IIIIIIIII', 1 << 18, 1 << 20, 0, 8, 24, 3 << 18, 0, 1, 0)
    put(420, '<I', 3)                    # cupsNumColors
    return bytes(h)
group = b'\xff' + b'\x7f\x80\x40\x20' * ((1 << 18) // 128)
body = group * 256
out = sys.stdout.buffer
out.write(b'2SaR')  # little-endian fields
while True:
    out.write(page())
    for _ in range((1 << 20) // 256 // 256):
        out.write(body)
EOF
chmod 0755 "$work/bin/filter/pdftoraster"
# The job's document: the stand-in ignores it, but the job takes an empty
# one for a document the page arranger could not load.
printf '%%PDF-1.4\n%%%%EOF\n' > "$work/document.pdf"
page_bytes=$((1796 + (1 << 20) / 256 * (1 + 4 * (1 << 18) / 128)))

# Ticks of the job's CPU time so far (user and system, every thread).
cpu_ticks() {
  awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2> /dev/null
}
# Bytes the job has read so far.
read_bytes() {
  awk '/^rchar:/ { print $2 }' "/proc/$1/io" 2> /dev/null
}

# One run: name, where to cancel (bytes of the stream read).
cancel_at() {
  local name=$1 at=$2
  mkdir -p "$work/$name.tmp"
  local -a env=(
    "PATH=/usr/bin:/bin" "CHARSET=utf-8" "LANG=en.UTF-8" "SOFTWARE=CUPS/2.4.2" "CONTENT_TYPE=application/pdf"
    "FINAL_CONTENT_TYPE=application/vnd.cups-raster" "PRINTER=$TRV_CUPSD_QUEUE" "CUPS_SERVER=$CUPS_SERVER"
    "IPP_PORT=${CUPS_SERVER##*:}" "DEVICE_URI=usb://Varnholt/Quenby?serial=Drell0001" "CUPS_SERVERBIN=$work/bin"
    "CUPS_SERVERROOT=/etc/cups" "CUPS_DATADIR=/usr/share/cups" "CUPS_FONTPATH=/usr/share/cups/fonts"
    "CUPS_STATEDIR=/run/cups" "CUPS_REQUESTROOT=/var/spool/cups" "CUPS_DOCROOT=/usr/share/cups/doc-root"
    "TMPDIR=$work/$name.tmp" "TRV_DMF_SCENARIO=$work/idle.plist" "PPD=$TRV_CUPSD_ROOT/etc/ppd/$TRV_CUPSD_QUEUE.ppd"
    "ASAN_OPTIONS=${ASAN_OPTIONS:-}")
  # time(1) reaps the job and writes its CPU time (every thread, and the
  # children it reaped) to the usage file.
  env -i "${env[@]}" /usr/bin/time -f "%U %S" -o "$work/$name.usage" "$job" 7 tester "Disc $name" 1 "" \
    < "$work/document.pdf" > "$work/$name.stream" 2> "$work/$name.log" &
  local timer=$! pid=
  for _ in $(seq 100); do
    pid=$(pgrep -P "$timer" | head -n 1)
    [ -n "$pid" ] && break
    sleep 0.05
  done
  [ -n "$pid" ] || { fail "$name: the job did not start"; wait "$timer"; return; }
  # Wait (up to 10 minutes on a busy machine) until the job has read that far.
  local read=0
  for _ in $(seq 60000); do
    read=$(read_bytes "$pid")
    [ -z "$read" ] && break
    [ "$read" -ge "$at" ] && break
    sleep 0.01
  done
  local before
  before=$(cpu_ticks "$pid")
  if [ -z "$before" ] || [ -z "$read" ] || [ "$read" -lt "$at" ]; then
    fail "$name: the job ended or stalled before it read $at bytes (it read ${read:-?})"
    kill -KILL "$pid" 2> /dev/null
    wait "$timer"
    return
  fi
  kill -TERM "$pid"
  wait "$timer"
  local rc=$?
  local ticks
  ticks=$(getconf CLK_TCK)
  # CPU seconds after the cancel, in milliseconds.
  local after failed=$failures
  after=$(tail -n 1 "$work/$name.usage" | awk -v b="$before" -v t="$ticks" '{ printf "%d", (($1 + $2) - b / t) * 1000 }')
  echo "$name: cancelled after $read bytes read; ${after} ms of CPU from the cancel to the end"
  [ "$rc" -eq 0 ] || fail "$name: exit status $rc, not 0"
  [ "$after" -le "$bound_ms" ] || fail "$name: $after ms of CPU after the cancel (more than $bound_ms ms)"
  [ "$(grep -cF 'Canceling job' "$work/$name.log")" -eq 1 ] || fail "$name: not one Canceling job line"
  [ -z "$(ls -A "$work/$name.tmp")" ] || fail "$name: left $(ls "$work/$name.tmp")"
  [ "$failures" -eq "$failed" ] || grep -v '^DEBUG\|^STATE' "$work/$name.log" | tail -n 20 >&2
}

# The second page's rows: its disc lies in the middle (rows 2^19 +- 1400);
# a row group of 256 rows is 8193 bytes of the stream.
second=$((4 + page_bytes + 1796))
group=8193
cancel_at above-disc $((second + page_bytes / 4))
cancel_at disc-top $((second + (2048 - 6) * group))
cancel_at in-disc $((second + 2048 * group))
cancel_at below-disc $((second + page_bytes * 3 / 4))

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); files in $work" >&2
  exit 1
fi
echo "cancel runs: all passed"
