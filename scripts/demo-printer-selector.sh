#!/usr/bin/env bash
# Demonstration: the printer selector on a /22 network finds a printer in
# its second /24 whose agent answers 30 ms late, a Bonjour queue whose
# service name holds spaces and brackets, and a USB printer on the simulated
# bus; each is listed, chosen and launched into `QV Utility`.
# In a mount and network namespace: a veth pair with the local address
# 10.92.0.1/22; at 10.92.1.30 an SNMP agent behind a relay that holds each
# answer back 30 ms (tests/snmp-delay-relay.py of the selector); at
# 10.92.0.2 an agent and the host of the Bonjour service "Plain Disc
# [A1B2]" that avahi-publish announces on a private system bus and
# avahi-daemon; a private cupsd on port 631 (the print-queue view's address,
# its configuration mounted over /etc/cups) with a dnssd:// queue for that
# service, its device named as Debian's cupsd names a Bonjour queue's
# (percent escapes); the simulated USB bus (TRV_USB_SCENARIO) with the disc
# printer, which the printer browser's USB plug-in reports. Under a virtual
# X server and twm (no compositing manager) the selector runs from an
# applications folder as installed, beside a model database and "QV
# Utility.app" holding qv-utility.
# Each round starts the selector (it quits after a launch), chooses the
# printer and launches; the pictures are of the whole screen, as a user of
# twm sees it:
#   selector-sheet-screen.png  the add-device sheet as it opens, under the
#                              window's title
#   selector-menu.png          the sheet's connection pop-up menu, open
#   selector-sheet-tcpip.png   the sheet's TCP/IP panel with the printer the
#                              sweep found at 10.92.1.30
#   selector-network.png       the main window, the added printer chosen:
#                              available, Launch on
#   selector-bonjour.png       the Bonjour queue chosen: available, Launch on
#   selector-sheet-usb.png     the sheet's USB panel with the printer on the
#                              bus
#   selector-usb.png           the added USB printer chosen: available
#   utility-network.png, utility-bonjour.png, utility-usb.png
#                              the utility's window of each launch: the USB
#                              printer's connected (its status); the network
#                              printers' say they do not answer, as the
#                              device model has no connection plug-in for
#                              network printers yet
#   demo-printer-selector.sh BUILD-DIR OUT-FOLDER
# Needs root, Xvfb, twm, xdotool, xwininfo, xwd, snmpd, python3, dbus-daemon
# and avahi (scripts/setup-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

if [ -z "${TRV_DEMO_INSIDE:-}" ]; then
  demo_arguments OUT-FOLDER "$@"
  demo_need_programs "$build/apps/printer-selector/qv-printer-selector" "$build/apps/qv-utility/qv-utility" \
    "$build/selection/brannock/PlugIns/Brannock.bundle/Contents/MacOS/Brannock" \
    "$build/selection/qvpdm/qvpdm.framework/Contents/Resources/IOPlugIns/QVUSB_PBM.plugin/Contents/MacOS/QVUSB_PBM" \
    "$build/Frameworks/Core.framework/Contents/Resources/PlugIns/USBDevice.plugin/Contents/MacOS/USBDevice" \
    "$build/usbaccess/tests/root"
  demo_need_tools Xvfb twm xdotool xwininfo xwd unshare /usr/sbin/snmpd python3 dbus-daemon avahi-daemon avahi-publish
fi
# The local /22 network: the printer in its second /24, the Bonjour
# printer's host beside this computer.
network() {
  veth_pair tdsel0 tdsel1 10.92.0.1/22
  ip addr add 10.92.1.30/32 dev tdsel1
  ip addr add 10.92.0.2/32 dev tdsel1
  ip addr add 127.0.0.2/8 dev lo
}
demo_selector_stages network

demo_work

# The agents: the far printer's behind the relay, the Bonjour printer's.
agent_conf() {
  cat > "$work/$1.conf" <<CONF
rocommunity public 10.92.0.0/22
rocommunity public 127.0.0.0/8
sysName $2
override .1.3.6.1.4.1.11.2.3.9.1.1.7.0 octet_str "MFG:Varnholt;MDL:Quenby;SN:$3;"
CONF
}
agent_conf far DiscFar NET30
snmp_agent "$work/far.conf" 127.0.0.2
demo_track "$agent_pid"
python3 "$tree/apps/printer-selector/tests/snmp-delay-relay.py" 10.92.1.30 127.0.0.2:161 30 "$work/far.requests" &
demo_track $!
agent_conf bonjour DiscBonjour ZCF1
snmp_agent "$work/bonjour.conf" 10.92.0.2
demo_track "$agent_pid"

# Bonjour: a private system bus and mDNS daemon, the printer service announced.
service="Plain Disc [A1B2]"
start_avahi "$work" tdsel0
avahi_publish "$work/host.log" -a -R discprinter.local 10.92.0.2 || true
avahi_publish "$work/publish.log" -s -H discprinter.local "$service" _pdl-datastream._tcp 9100 ||
  { echo "demo-printer-selector: the service was not announced" >&2; exit 1; }

# The Bonjour queue, as the print-queue view reads it.
mount --bind "$TRV_CUPSD_ROOT/etc" /etc/cups
stub_backends dnssd
sed 's/Queue View Disc/Quenby/g' "$tree/selection/brannock/tests/plain.ppd" > "$work/quenby.ppd"
lpadmin -p plaindisc -E -v 'dnssd://Plain%20Disc%20%5BA1B2%5D._pdl-datastream._tcp.local/?uuid=5d1c9a4e-0b7f-4e2a-9c63-2f8e1b7d4a90' \
  -D "$service" -P "$work/quenby.ppd"
lpadmin -x discusb

# The USB printer on the simulated bus, with its disc settings for the
# utility's task, and the device-access library's places.
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<plist version="1.0"><dict><key>Devices</key><array><dict>'
  echo '<key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>7</integer>'
  echo '<key>Manufacturer</key><string>Varnholt</string><key>Product</key><string>Quenby</string>'
  echo '<key>SerialNumber</key><string>USB1</string>'
  echo '<key>DeviceID</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:USB1;S:0080c980810000000C180024B82C00214;</string>'
  echo '<key>Interfaces</key><array><dict><key>Number</key><integer>0</integer>'
  echo '<key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer>'
  echo '<key>Endpoints</key><array><dict><key>Address</key><integer>129</integer></dict>'
  echo '<dict><key>Address</key><integer>1</integer></dict></array></dict></array>'
  echo '</dict></array></dict></plist>'
} > "$work/scenario.plist"
export TRV_USB_SCENARIO=$work/scenario.plist TRV_SERVICES_ROOT=$TRV_DEMO_BUILD/usbaccess/tests/root

# The applications folder as installed: the selector with its plug-in and
# texts, the model database beside it, the utility the model names.
apps=$work/Applications
demo_selector_bundle "$apps"
build=$TRV_DEMO_BUILD
demo_utility_bundle "$apps"
demo_model_database "$apps" Quenby "QV Utility"

demo_session
mkdir -p "$HOME/.config"
# The X keyboard library reads names with strndup over unterminated
# buffers, which strict string checks take for overflows.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0:detect_leaks=0"
demo_xvfb 1100x720
demo_window_manager

row() { xdotool mousemove --window "$window" 200 $((63 + 30 * $1)) click 1; }
# The add-device sheet of the selector's window, and its connection kind.
open_sheet() {
  xdotool mousemove --window "$window" 50 417 click 1
  sheet=$(timeout 10 xdotool search --sync --onlyvisible --name '^Add a printer$' | head -1)
  sleep 1
}
# The utility's window for the launched printer, photographed, then the
# utility ended.
launched() {
  local name=$1 pid
  xdotool mousemove --window "$window" 809 417 click 1
  for _ in $(seq 100); do kill -0 "$selector_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$selector_pid" 2>/dev/null; then
    echo "demo-printer-selector: the selector did not quit after Launch ($name)" >&2
    exit 1
  fi
  wait "$selector_pid" || true
  for _ in $(seq 100); do
    demo_track_program "$apps/QV Utility.app/Contents/MacOS/QV Utility"
    [ -n "$program_pid" ] && break
    sleep 0.1
  done
  pid=$program_pid
  [ -n "$pid" ] || { echo "demo-printer-selector: no utility after Launch ($name)" >&2; exit 1; }
  demo_window 30 "the utility ($name)" --pid "$pid" --name '://'
  sleep 4
  echo "demo-printer-selector: $name launched into \"$(xdotool getwindowname "$window")\""
  demo_shot "$TRV_DEMO_OUT/utility-$name.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 1
}
selector() {
  demo_selector_window
  window=$selector_window
}

# Round 1: the printer the sweep finds in the second /24, added from the
# sheet's TCP/IP panel.
started=$(date +%s.%N)
selector
for _ in $(seq 300); do [ "$(wc -l < "$work/far.requests")" -gt 0 ] && break; sleep 0.1; done
echo "demo-printer-selector: the sweep asked 10.92.1.30 after" \
  "$(python3 -c "print(f'{$(date +%s.%N) - $started:.1f}')") s"
sleep 2
open_sheet
# The whole screen as twm shows it, the sheet just opened, and its
# connection pop-up menu open.
demo_shot "$TRV_DEMO_OUT/selector-sheet-screen.png"
xdotool mousemove --window "$sheet" 45 21 click 1
sleep 1
demo_shot "$TRV_DEMO_OUT/selector-menu.png"
xdotool key Home Return
sleep 2
xdotool mousemove 1090 710
demo_shot "$TRV_DEMO_OUT/selector-sheet-tcpip.png"
# Rows in name order: DiscBonjour (10.92.0.2), then DiscFar (10.92.1.30).
xdotool mousemove --window "$sheet" 200 101 click 1
sleep 1
xdotool mousemove --window "$sheet" 508 317 click 1
sleep 2
row 1
sleep 3
demo_shot "$TRV_DEMO_OUT/selector-network.png"
launched network

# Round 2: the Bonjour queue.
selector
sleep 3
row 0
sleep 4
demo_shot "$TRV_DEMO_OUT/selector-bonjour.png"
launched bonjour

# Round 3: the USB printer, added from the sheet's USB panel.
selector
sleep 3
open_sheet
sleep 1
demo_shot "$TRV_DEMO_OUT/selector-sheet-usb.png"
xdotool mousemove --window "$sheet" 200 71 click 1
sleep 1
xdotool mousemove --window "$sheet" 508 317 click 1
sleep 2
row 2
sleep 3
demo_shot "$TRV_DEMO_OUT/selector-usb.png"
launched usb
echo "demo-printer-selector: pictures in $TRV_DEMO_OUT"
