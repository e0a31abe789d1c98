#!/usr/bin/env bash
# Demonstration: the printer selector, as the packages install it, on a /22
# network finds a printer in its second /24 whose agent answers 30 ms late,
# a Bonjour queue whose service name holds spaces and brackets, and a USB
# printer on the simulated bus; each is listed, chosen and launched into a
# `QV Utility` window connected to that printer.
# The packages built from BUILD-DIR (a release build with tests, as the
# test installed_suite has it) are installed with dpkg into a private root
# (an overlay of this machine's root, data/package/tests/private-root.sh),
# where the build tree and the checkout are hidden: the selector starts
# there from its desktop entry's command, and the launcher and the utility
# it starts are the installed ones, with the installed model database,
# device model and plug-ins.
# In a mount and network namespace: a veth pair with the local address
# 10.92.0.1/22. At 10.92.1.30 a printer whose SNMP agent (snmpd, which
# answers the device ID and the interface table) sits behind a relay that
# holds each answer back 30 ms (tests/snmp-delay-relay.py of the selector),
# and whose raw port 9100 is the simulated disc printer's; at 10.92.0.2 the
# simulated disc printer (its SNMP agent and raw port 9100), the host of
# the Bonjour service "Plain Disc [A1B2]" that avahi-publish announces on a
# private system bus and avahi-daemon; a private cupsd on port 631, which
# the root's programs reach by CUPS_SERVER (its configuration mounted over
# /etc/cups for lpadmin), with a dnssd:// queue for that service, its
# device named as Debian's cupsd names a Bonjour queue's (percent escapes);
# the simulated USB bus (TRV_USB_SCENARIO) with the disc printer. Under a
# virtual X server and twm (no compositing manager), each round starts the
# selector (it quits after a launch), chooses the printer and launches; the
# pictures are of the whole screen, as a user of twm sees it:
#   selector-sheet-screen.png  the add-device sheet as it opens, under the
#                              window's title
#   selector-menu.png          the sheet's connection pop-up menu, open
#   selector-sheet-tcpip.png   the sheet's TCP/IP panel with the printers
#                              the sweep found, 10.92.1.30 among them
#   selector-network.png       the main window, the added printer chosen:
#                              available, Launch on
#   selector-bonjour.png       the Bonjour queue chosen: available, Launch on
#   selector-sheet-usb.png     the sheet's USB panel with the printer on the
#                              bus
#   selector-usb.png           the added USB printer chosen: available
#   utility-network.png, utility-bonjour.png, utility-usb.png
#                              the utility's window of each launch, titled
#                              with the printer's name and connected to
#                              it: its status ("Idle") and ink levels
#                              (black at three quarters, colour at a
#                              fifth) above the disc printing task
#   programs.log               what the selector, the launcher and the
#                              utility wrote
#   demo-printer-selector.sh BUILD-DIR OUT-FOLDER
# Needs root, overlayfs, cpack, dpkg, Xvfb, twm, xdotool, xwininfo, snmpd,
# python3, dbus-daemon and avahi (scripts/setup-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

if [ -z "${TRV_DEMO_INSIDE:-}" ]; then
  demo_arguments OUT-FOLDER "$@"
  demo_need_programs "$build/testsupport/trv-disc-printer-sim" "$build/CPackConfig.cmake"
  demo_need_tools Xvfb twm xdotool xwininfo unshare cpack dpkg-deb /usr/sbin/snmpd python3 dbus-daemon \
    avahi-daemon avahi-publish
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
build=$TRV_DEMO_BUILD
# The packages, as `cmake --build BUILD --target package` makes them.
(cd "$build" && cpack -G DEB -B "$work/packages") >"$work/cpack.log" 2>&1 ||
  { echo "$demo_name: cpack: $(tail -5 "$work/cpack.log")" >&2; exit 1; }

# The printers. (A serial number of the printer's first subtype, idle,
# black ink at 75 % and colour at 20 %.)
device_id() { echo "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:$1;S:0080c980810000000C180024B82C00214;"; }
# simulator ADDRESS SERIAL [--snmp]: the simulated disc printer on port
# 9100 of ADDRESS, with its SNMP agent there when asked.
simulator() {
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>device-id</key><string>%s</string></dict></plist>\n' \
    "$(device_id "$2")" >"$work/$2.plist"
  "$build/testsupport/trv-disc-printer-sim" --address "$1" ${3:+"$3"} "$work/$2.plist" 9100 >"$work/$2.out" 2>"$work/$2.log" &
  demo_track $!
  for _ in $(seq 50); do [ -s "$work/$2.out" ] && return 0; sleep 0.1; done
  echo "$demo_name: the simulated printer at $1 did not start: $(cat "$work/$2.log")" >&2
  exit 1
}
# The far printer: its agent (this computer's interfaces are its interface
# table) behind the relay, its raw port the simulator's.
cat >"$work/far.conf" <<CONF
rocommunity public 10.92.0.0/22
rocommunity public 127.0.0.0/8
sysName Quenby-NET30
override .1.3.6.1.4.1.11.2.3.9.1.1.7.0 octet_str "$(device_id NET30)"
CONF
snmp_agent "$work/far.conf" 127.0.0.2
demo_track "$agent_pid"
python3 "$tree/apps/printer-selector/tests/snmp-delay-relay.py" 10.92.1.30 127.0.0.2:161 30 "$work/far.requests" &
demo_track $!
simulator 10.92.1.30 NET30
# The Bonjour printer: the simulator whole.
simulator 10.92.0.2 A1B2 --snmp

# Bonjour: a private system bus and mDNS daemon, the printer service announced.
service="Plain Disc [A1B2]"
start_avahi "$work" tdsel0
avahi_publish "$work/host.log" -a -R discprinter.local 10.92.0.2 || true
avahi_publish "$work/publish.log" -s -H discprinter.local "$service" _pdl-datastream._tcp 9100 ||
  { echo "$demo_name: the service was not announced" >&2; exit 1; }

# The Bonjour queue, as the print-queue view reads it.
mount --bind "$TRV_CUPSD_ROOT/etc" /etc/cups
stub_backends dnssd
sed 's/Queue View Disc/Quenby/g' "$tree/selection/brannock/tests/plain.ppd" > "$work/quenby.ppd"
lpadmin -p plaindisc -E -v 'dnssd://Plain%20Disc%20%5BA1B2%5D._pdl-datastream._tcp.local/?uuid=5d1c9a4e-0b7f-4e2a-9c63-2f8e1b7d4a90' \
  -D "$service" -P "$work/quenby.ppd"
lpadmin -x discusb

# The suite installed in the private root, the trees hidden there; the
# system bus, the mDNS daemon and the X server's sockets of this namespace
# shared with it. The USB printer on its simulated bus.
# shellcheck source=../data/package/tests/private-root.sh
source "$tree/data/package/tests/private-root.sh"
mkdir -p "$work/private"
private_root "$work/private"
install_packages "$work/packages" "$work/dpkg.log" ||
  { echo "$demo_name: dpkg -i: $(tail -5 "$work/dpkg.log")" >&2; exit 1; }
hide_trees "$build" "$tree"
usb_printer "$root$share/usb.plist" "$(device_id USB1)"
for folder in /run/dbus /run/avahi-daemon; do
  mkdir -p "$root$folder"
  mount --bind "$folder" "$root$folder"
done
selector_command=$(desktop_command qv-printer-selector)

demo_xvfb 1100x720
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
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
    echo "$demo_name: the selector did not quit after Launch ($name)" >&2
    exit 1
  fi
  wait "$selector_pid" || true
  demo_window 30 "the utility ($name)" --class '^qv-utility$'
  pid=$(xdotool getwindowpid "$window")
  demo_track "$pid"
  sleep 4
  echo "$demo_name: $name launched into \"$(xdotool getwindowname "$window")\""
  demo_shot "$TRV_DEMO_OUT/utility-$name.png"
  cp "$work/selector.log" "$TRV_DEMO_OUT/programs.log"
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  sleep 1
}
# The installed selector, started in the root as its desktop entry says,
# its window moved to (20, 20) and sized 860x440.
selector() {
  # shellcheck disable=SC2086 # the desktop entry's command line
  (exec 2>>"$work/selector.log" >&2 && CUPS_SERVER_OF_ROOT=127.0.0.1:631 exec_in_root $selector_command) &
  selector_pid=$!
  demo_track "$selector_pid"
  demo_window 30 "the selector" --name '^QV Printer Selector$'
  xdotool windowmove "$window" 20 20
  xdotool windowsize "$window" 860 440
}

# Round 1: the printer the sweep finds in the second /24, added from the
# sheet's TCP/IP panel.
started=$(date +%s.%N)
selector
for _ in $(seq 300); do [ "$(wc -l < "$work/far.requests")" -gt 0 ] && break; sleep 0.1; done
echo "$demo_name: the sweep asked 10.92.1.30 after" \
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
# Rows in name order: Quenby-A1B2 (10.92.0.2), then Quenby-NET30 (10.92.1.30).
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
echo "$demo_name: pictures in $TRV_DEMO_OUT"
