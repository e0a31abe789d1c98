#!/usr/bin/env bash
# Demonstration: the printer selector lists a private scheduler's queues and
# a saved printer, marks the printer its network sweep finds, lists a
# Bonjour printer, and starts the model's utility for the chosen printer.
# In a mount and network namespace: a veth pair with the local address
# 10.79.0.1/24 and a neighbour 10.79.0.2 where snmpd answers the device-ID
# object; a private system bus and avahi-daemon where avahi-publish
# announces the printer service "DiscBonjour"; a private cupsd on port 631
# (the print-queue view's address, its configuration mounted over
# /etc/cups) with a usb://, a socket:// and a dnssd:// queue (the last for
# the announced service, its device named as Debian's cupsd names a Bonjour
# queue's). Under a virtual X server the selector runs from an applications
# folder as installed, beside a model database and a
# "QV Utility.app" holding the tests' stub utility; its preferences hold
# one saved printer, the neighbour.
# Screenshots: the main window with the saved printer chosen (the sweep's
# "Yes"), the Bonjour queue chosen, the manual IP dialog with the
# neighbour's address, the add-device sheet on TCP/IP after Find by IP, and
# the stub utility's window after Launch (the selector has quit); the
# stub's log shows the address string it got.
#   demo-printer-selector.sh BUILD-DIR OUT-FOLDER
# Needs root, Xvfb, xdotool, xwd, snmpd, dbus-daemon and avahi
# (scripts/setup-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

if [ -z "${TRV_DEMO_INSIDE:-}" ]; then
  demo_arguments OUT-FOLDER "$@"
  demo_need_programs "$build/apps/printer-selector/qv-printer-selector" "$build/apps/tools/launcher_stub_utility" \
    "$build/selection/brannock/PlugIns/Brannock.bundle/Contents/MacOS/Brannock"
  demo_need_tools Xvfb xdotool xwd unshare /usr/sbin/snmpd dbus-daemon avahi-daemon avahi-publish
fi
# The local address and the neighbour's.
neighbour_network() {
  veth_pair tdsel0 tdsel1 10.79.0.1/24
  ip addr add 10.79.0.2/32 dev tdsel1
}
demo_selector_stages neighbour_network

demo_work

# The neighbour: an SNMP agent answering the printer's device ID.
cat > "$work/snmpd.conf" <<'CONF'
rocommunity public 10.79.0.0/24
sysName DiscPrinter
override .1.3.6.1.4.1.11.2.3.9.1.1.7.0 octet_str "MFG:Maker;MDL:Queue View Disc;CLS:PRINTER;"
CONF
snmp_agent "$work/snmpd.conf" 10.79.0.2
demo_track "$agent_pid"

# Bonjour: a private system bus and mDNS daemon, the printer service announced.
start_avahi "$work" tdsel0
# The printer's host is the neighbour.
avahi_publish "$work/host.log" -a -R discprinter.local 10.79.0.2 || true
avahi_publish "$work/publish.log" -s -H discprinter.local DiscBonjour _pdl-datastream._tcp 9100 ||
  { echo "demo-printer-selector: the service was not announced" >&2; exit 1; }

# The queues, as the print-queue view reads them.
mount --bind "$TRV_CUPSD_ROOT/etc" /etc/cups
stub_backends usb socket dnssd
ppd=$tree/selection/brannock/tests/plain.ppd
lpadmin -p discusb -E -v 'usb://Maker/Queue%20View%20Disc?serial=DEMO0001' -D 'Disc printer (USB)' -P "$ppd"
lpadmin -p discnet -E -v 'socket://10.79.0.3:9100' -D 'Disc printer (network)' -P "$ppd"
lpadmin -p discbonjour -E -v 'dnssd://DiscBonjour._pdl-datastream._tcp.local/?uuid=5d1c9a4e-0b7f-4e2a-9c63-2f8e1b7d4a90' -D 'Disc printer (Bonjour)' -P "$ppd"

# The applications folder as installed: the selector with its plug-in and
# texts, the model database beside it, the utility the model names.
apps=$work/Applications
demo_selector_bundle "$apps"
mkdir -p "$apps/QV Utility.app/Contents/MacOS"
cp "$TRV_DEMO_BUILD/apps/tools/launcher_stub_utility" "$apps/QV Utility.app/Contents/MacOS/QV Utility"
cat > "$apps/QV Utility.app/Contents/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.example.demo-utility</string><key>CFBundleExecutable</key><string>QV Utility</string></dict></plist>
PLIST
demo_model_database "$apps" "Queue View Disc" "QV Utility" \
  '<key>Printer Icon File</key><string>qv/Queue View Disc.png</string>'

# The printers folder (its own in this namespace) with the model's picture.
mount -t tmpfs none /opt
mkdir -p "/opt/Printers/qv"
python3 - "/opt/Printers/qv/Queue View Disc.png" <<'PY'
import struct, sys, zlib
size = 64
def pixel(x, y):
    dx, dy = x - 32, y - 30
    r = (dx * dx + dy * dy) ** 0.5
    if r < 5:
        return (250, 250, 250, 255)
    if r < 22:
        return (90 + int(r * 4), 120 + int(r * 3), 200, 255)
    if 50 <= y < 60 and 6 <= x < 58:
        return (150, 150, 160, 255)
    return (0, 0, 0, 0)
rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(size)) for y in range(size))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

demo_session
export TRV_STUB_LOG=$work/stub.log TRV_STUB_WINDOW=5
mkdir -p "$HOME/.config"
# The saved printer: the neighbour the sweep finds.
cat > "$HOME/.config/com.qv.PrinterSelector.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>List of saved printers</key><array>
<string>TCP;MDL:Queue View Disc;Display Name:Queue View Disc;IP:10.79.0.2;Name:Disc printer (saved);</string>
</array></dict></plist>
PLIST
# The X keyboard library reads names with strndup over unterminated
# buffers, which strict string checks take for overflows.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
demo_xvfb 900x560

demo_selector_window
selector=$selector_pid window=$selector_window
# The sweep's first pass over the neighbours.
sleep 8
# Rows (30 points high) in queue-name order, then the saved printer.
row() { xdotool mousemove --window "$window" 200 $((63 + 30 * $1)) click 1; }
row 3
sleep 2
demo_shot "$TRV_DEMO_OUT/selector-main.png"
row 0
sleep 3
demo_shot "$TRV_DEMO_OUT/selector-bonjour.png"

# The add-device sheet on TCP/IP, and Find by IP for the neighbour: already
# listed, so its row is chosen. (A window's own picture: without a
# compositing manager the root window's picture misses the sheet.)
xdotool mousemove --window "$window" 50 417 click 1
sleep 2
sheet=$(xwininfo -root -tree -display "$display" | awk '/"Add a printer"/{print $1; exit}')
xdotool mousemove --window "$sheet" 40 22 click 1
sleep 1
xdotool key Home Return
sleep 3
xdotool mousemove --window "$sheet" 500 22 click 1
sleep 2
find=$(xwininfo -root -tree -display "$display" | awk '/"Find a printer by IP address"/{print $1; exit}')
xdotool type --delay 80 "10.79.0.2"
sleep 1
demo_window_shot "$find" "$TRV_DEMO_OUT/selector-find.png"
xdotool key Return
sleep 3
demo_window_shot "$sheet" "$TRV_DEMO_OUT/selector-sheet.png"
xdotool mousemove --window "$sheet" 420 317 click 1
sleep 1

# Launch for the saved printer: the stub utility gets the event, shows it,
# and the selector quits.
row 3
sleep 2
xdotool mousemove --window "$window" 809 417 click 1
status=0
for _ in $(seq 100); do kill -0 "$selector" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$selector" 2>/dev/null; then
  echo "demo-printer-selector: the selector did not quit after Launch" >&2
  kill "$selector" 2>/dev/null || true
fi
wait "$selector" || status=$?
stub=$(timeout 15 xdotool search --sync --onlyvisible --name '^Launch event$' | head -1)
sleep 1
demo_window_shot "$stub" "$TRV_DEMO_OUT/selector-launch.png"
# The stub closes its window by itself.
stub_pid=$(xdotool getwindowpid "$stub" 2>/dev/null || true)
for _ in $(seq 100); do [ -n "$stub_pid" ] && kill -0 "$stub_pid" 2>/dev/null || break; sleep 0.1; done
echo "demo-printer-selector: the selector ended with $status; pictures in $TRV_DEMO_OUT"
echo "--- the stub utility's log"
cat "$TRV_STUB_LOG"
exit "$status"
