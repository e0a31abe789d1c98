#!/usr/bin/env bash
# Demonstration: the printer selector lists a private scheduler's queues and
# a saved printer, and its add-device sheet looks for a printer by IP
# address. In a mount and network namespace a private cupsd on port 631
# (the print-queue view's address, its configuration mounted over
# /etc/cups) serves a usb:// and a socket:// queue; under a virtual X server
# the selector runs from an applications folder as installed, beside a
# model database and a "QV Utility.app" holding the tests' stub utility.
# Screenshots: the main window with the USB queue chosen, the add-device
# sheet on TCP/IP, and Find by IP for an address where no printer answers.
#   demo-printer-selector.sh BUILD-DIR OUT-FOLDER
# Needs root, Xvfb, xdotool and xwd (scripts/setup-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/.." && pwd)

case "${TRV_DEMO_INSIDE:-}" in
"")
  [ $# -eq 2 ] || { echo "usage: demo-printer-selector.sh BUILD-DIR OUT-FOLDER" >&2; exit 2; }
  build=$(cd "$1" && pwd)
  mkdir -p "$2"
  out=$(cd "$2" && pwd)
  for program in "$build/apps/printer-selector/qv-printer-selector" "$build/apps/tools/launcher_stub_utility" \
    "$build/selection/brannock/PlugIns/Brannock.bundle/Contents/MacOS/Brannock"; do
    [ -e "$program" ] || { echo "demo-printer-selector: build $program first" >&2; exit 2; }
  done
  for tool in Xvfb xdotool xwd unshare; do
    command -v "$tool" >/dev/null || { echo "demo-printer-selector: $tool missing" >&2; exit 2; }
  done
  export TRV_DEMO_INSIDE=1 TRV_DEMO_BUILD=$build TRV_DEMO_OUT=$out
  exec unshare -m -n --propagation private bash "$0"
  ;;
1)
  ip link set lo up
  export TRV_DEMO_INSIDE=2
  exec bash "$tree/testsupport/cupsd/private-cupsd.sh" --port 631 --queue discusb --filter /bin/true \
    --ppd "$tree/selection/brannock/tests/plain.ppd" -- bash "$0"
  ;;
esac

work=$(mktemp -d /tmp/trv-demo-selector.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The queues, as the print-queue view reads them.
mount --bind "$TRV_CUPSD_ROOT/etc" /etc/cups
for scheme in usb socket; do
  printf '#!/bin/sh\nexit 0\n' > "$TRV_CUPSD_ROOT/lib/backend/$scheme"
  chmod 0755 "$TRV_CUPSD_ROOT/lib/backend/$scheme"
done
ppd=$tree/selection/brannock/tests/plain.ppd
lpadmin -p discusb -E -v 'usb://Maker/Queue%20View%20Disc?serial=DEMO0001' -D 'Disc printer (USB)' -P "$ppd"
lpadmin -p discnet -E -v 'socket://127.0.0.1:9100' -D 'Disc printer (network)' -P "$ppd"

# The applications folder as installed: the selector with its plug-in and
# texts, the model database beside it, the utility the model names.
apps=$work/Applications
bundle="$apps/QV Printer Selector.app"
mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/PlugIns" "$bundle/Contents/Resources/en.lproj" \
  "$apps/QV Utility.app/Contents/MacOS" "$apps/Printer Model Data Files"
cp "$TRV_DEMO_BUILD/apps/printer-selector/qv-printer-selector" "$bundle/Contents/MacOS/"
cp -r "$TRV_DEMO_BUILD/selection/brannock/PlugIns/Brannock.bundle" "$bundle/Contents/PlugIns/"
cp "$tree/apps/printer-selector/window/resources/en.lproj/Localizable.strings" "$bundle/Contents/Resources/en.lproj/"
cat > "$bundle/Contents/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.qv.PrinterSelector</string><key>CFBundleExecutable</key><string>qv-printer-selector</string><key>CFBundleName</key><string>QV Printer Selector</string></dict></plist>
PLIST
cp "$TRV_DEMO_BUILD/apps/tools/launcher_stub_utility" "$apps/QV Utility.app/Contents/MacOS/QV Utility"
cat > "$apps/QV Utility.app/Contents/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.example.demo-utility</string><key>CFBundleExecutable</key><string>QV Utility</string></dict></plist>
PLIST
cat > "$apps/Printer Model Data Files/Queue View Disc.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>General</key>
	<dict>
		<key>Family</key><string>borrane</string>
		<key>Utility Name</key><string>QV Utility</string>
		<key>Model Display Name</key><string>Queue View Disc</string>
		<key>IsSupportedIPv6</key><integer>0</integer>
	</dict>
	<key>USB</key>
	<dict><key>USBX Model Identifier</key><string>Queue View Disc</string></dict>
	<key>TCP/IP</key>
	<dict><key>TCP/IP Model Identifier</key><string>Queue View Disc</string></dict>
</dict>
</plist>
PLIST

mkdir -m 0700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime TRV_STUB_LOG=$work/stub.log TRV_STUB_WINDOW=20
mkdir -p "$HOME"
unset QT_QPA_PLATFORM
export LSAN_OPTIONS=suppressions=$tree/platform/appkit/tests/lsan-system.supp
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 900x560x24 -nolisten tcp &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

shot() { xwd -root -display "$display" | python3 "$here/xwd-to-png.py" "$1"; }

"$bundle/Contents/MacOS/qv-printer-selector" &
selector=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^QV Printer Selector$' | head -1)
xdotool windowmove "$window" 20 20
xdotool windowsize "$window" 820 420
sleep 3
# The USB queue (rows in name order).
xdotool mousemove --window "$window" 150 60 click 1
sleep 2
shot "$TRV_DEMO_OUT/selector-main.png"

# The add-device sheet on TCP/IP, and Find by IP for an address where no
# printer answers. (A window's own picture: without a compositing manager
# the root window's picture misses the sheet.)
xdotool mousemove --window "$window" 50 397 click 1
sleep 2
sheet=$(xwininfo -root -tree -display "$display" | awk '/"Add a printer"/{print $1; exit}')
xdotool mousemove --window "$sheet" 40 22 click 1
sleep 1
xdotool key Home Return
sleep 2
xwd -id "$sheet" -display "$display" | python3 "$here/xwd-to-png.py" "$TRV_DEMO_OUT/selector-sheet.png"
xdotool mousemove --window "$sheet" 500 22 click 1
sleep 2
find=$(xwininfo -root -tree -display "$display" | awk '/"Find a printer by IP address"/{print $1; exit}')
xdotool type --delay 80 "10.0.0.1"
xdotool key Return
sleep 3
xwd -id "$find" -display "$display" | python3 "$here/xwd-to-png.py" "$TRV_DEMO_OUT/selector-find.png"
echo "demo-printer-selector: pictures in $TRV_DEMO_OUT"
kill "$selector" 2>/dev/null || true
wait "$selector" 2>/dev/null || true
[ -f "$TRV_STUB_LOG" ] && cat "$TRV_STUB_LOG"
exit 0
