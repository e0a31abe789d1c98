#!/usr/bin/env bash
# Demonstration: QV Utility Classic shows the disc printer on the simulated
# USB bus. In a mount and network namespace a private cupsd on port 631
# serves the queue "discusb" (usb://Varnholt/Quenby?serial=DEMO1, its PPD
# of the model "Quenby"); the utility and the printer selector run from an
# applications folder as installed, beside a model database that names the
# utility for "Quenby". The selector lists the queue (its Launch waits for
# the printer on the bus, which no browsing plug-in finds); the print
# system's request for the queue's utility makes it start the utility for
# the queue's printer. The simulated printer (TRV_USB_SCENARIO) is idle at
# first, then runs out of black ink.
# Screenshots: the selector with the queue chosen, the utility's window
# (menu bar, task list by group, the disc task with the printer's settings,
# the status and supply lines), its application and View menus, and the
# status alert for the critical state (its title and the window's are
# printed);
# the same window out of ink; then, started with
# no printer to reopen while the printer is plugged in, the utility's window
# on it after 5 s (and its recent printer kept at quit, printed); with none
# plugged in either, the hand-over to the selector after 5 s (printed, and
# the selector's picture).
#   demo-utility-classic.sh BUILD-DIR OUT-FOLDER
# Needs root, Xvfb, xdotool, xwininfo and xwd (scripts/setup-deps.sh). Build
# first: qv-utility-classic DiscPrintingSettingsTask qv-printer-selector Brannock
# CocoaWrapperStandIn.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

if [ -z "${TRV_DEMO_INSIDE:-}" ]; then
  demo_arguments OUT-FOLDER "$@"
  demo_need_programs "$build/apps/utility-classic/window/qv-utility-classic" \
    "$build/apps/disc-task/TRVPU Plugins/DiscPrintingSettingsTask.plugin/Contents/MacOS/DiscPrintingSettingsTask" \
    "$build/apps/printer-selector/qv-printer-selector" \
    "$build/selection/brannock/PlugIns/Brannock.bundle/Contents/MacOS/Brannock" "$build/usbaccess/tests/root"
  demo_need_tools Xvfb xdotool xwininfo xwd unshare
fi
demo_selector_stages

demo_work
# The programs started since the last stop_programs.
pids=()
started() { pids+=("$1"); demo_track "$1"; }
stop_programs() {
  for pid in "${pids[@]}"; do demo_stop "$pid"; done
  pids=()
}

# The queue, as the print-queue view and the utility read it. The selector
# lists a queue only when the model its PPD names (the queue's make and
# model) is one of the model database's: the PPD says "Quenby".
mount --bind "$TRV_CUPSD_ROOT/etc" /etc/cups
stub_backends usb
sed 's/Queue View Disc/Quenby/g' "$tree/selection/brannock/tests/plain.ppd" > "$work/quenby.ppd"
lpadmin -p discusb -E -v 'usb://Varnholt/Quenby?serial=DEMO1' -D 'Disc printer (USB)' -P "$work/quenby.ppd"
lpstat -v discusb

# The simulated printer: idle with black at 75 % and colour at 20 %, then
# (once its first device IDs are used up, about a minute of polls) out of black
# ink. Its bulk reads answer the disc task's questions, in the order it
# asks them: the print offsets (device units), the clipping diameters and
# the factory offsets.
idle='MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:DEMO1;S:0080c980810000000C180024B82C00214;'
out='MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:DEMO1;S:0080c9808100001A0C187020082C00264;'
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<plist version="1.0"><dict><key>Devices</key><array><dict>'
  echo '<key>VendorID</key><integer>1234</integer><key>ProductID</key><integer>7</integer>'
  echo '<key>Manufacturer</key><string>Varnholt</string><key>Product</key><string>Quenby</string>'
  echo '<key>SerialNumber</key><string>DEMO1</string><key>DeviceIDs</key><array>'
  for _ in $(seq 30); do echo "<string>$idle</string>"; done
  echo "<string>$out</string></array>"
  echo '<key>Reads</key><array>'
  for answer in $'@PJL INQUIRE DISCOFFSETS\r\nTOP=47\r\nLEFT=-28\r\n\f' \
    $'@PJL INQUIRE DISCDIAMETERS\r\nINNER=230\r\nOUTER=1170\r\n\f' \
    $'@PJL INQUIRE DISCFACTORYOFFSETS\r\nTOP=0\r\nLEFT=0\r\n\f'; do
    echo "<dict><key>Data</key><data>$(printf '%s' "$answer" | base64 -w0)</data></dict>"
    echo '<dict><key>Timeout</key><true/></dict>'  # the answer ends: the channel's read returns it
  done
  echo '</array>'
  echo '<key>Interfaces</key><array><dict><key>Number</key><integer>0</integer>'
  echo '<key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer>'
  echo '<key>Endpoints</key><array><dict><key>Address</key><integer>129</integer></dict>'
  echo '<dict><key>Address</key><integer>1</integer></dict></array></dict></array>'
  echo '</dict></array></dict></plist>'
} > "$work/scenario.plist"
export TRV_USB_SCENARIO=$work/scenario.plist TRV_SERVICES_ROOT=$TRV_DEMO_BUILD/usbaccess/tests/root

# The applications folder as installed: the selector with its plug-in and
# texts, the utility with the model configuration it reads, and the model
# database that names the utility.
apps=$work/Applications
demo_selector_bundle "$apps"
classic="$apps/QV Utility Classic.app"
mkdir -p "$classic/Contents/MacOS" "$classic/Contents/Resources"
cp "$TRV_DEMO_BUILD/apps/utility-classic/window/qv-utility-classic" "$classic/Contents/MacOS/"
# Its task, the disc task's bundle in "TRVPU Plugins", linked into its plug-in folder.
mkdir -p "$apps/TRVPU Plugins" "$classic/Contents/PlugIns"
cp -r "$TRV_DEMO_BUILD/apps/disc-task/TRVPU Plugins/DiscPrintingSettingsTask.plugin" "$apps/TRVPU Plugins/"
ln -s "../../../TRVPU Plugins/DiscPrintingSettingsTask.plugin" "$classic/Contents/PlugIns/"
cp "$tree/data/UtilityClassic/Quenby.plist" "$tree/data/UtilityClassic/"*.png "$classic/Contents/Resources/"
mkdir -p "$classic/Contents/Resources/en.lproj"
cp "$tree/data/UtilityClassic/en.lproj/Localizable.strings" "$classic/Contents/Resources/en.lproj/"
cat > "$classic/Contents/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.qv.UtilityClassic</string><key>CFBundleExecutable</key><string>qv-utility-classic</string><key>CFBundleName</key><string>QV Utility Classic</string></dict></plist>
PLIST
demo_model_database "$apps" Quenby "QV Utility Classic" "" '<key>Protocol</key><string>USB</string>'

demo_session
export XDG_CONFIG_HOME=$work/home/.config
demo_xvfb 1000x640
shot() { demo_window_shot "$@"; }

# The selector lists the queue.
mkdir -p "$XDG_CONFIG_HOME"
demo_selector_window
started "$selector_pid"
selector=$selector_window
sleep 4
# The queue's row, the list's first (rows are 30 points high).
xdotool mousemove --window "$selector" 200 63 click 1
sleep 2
shot "$selector" "$TRV_DEMO_OUT/classic-selector-queue.png"
# The print system asks for the queue's utility: a reopen request naming
# the queue ("prdt"). The selector finds the queue's row, starts the utility
# with the printer's address and quits.
python3 - "$XDG_RUNTIME_DIR/trv-launch/com.qv.PrinterSelector.sock" discusb <<'SEND'
import socket, struct, sys
queue = sys.argv[2].encode()
event = b"TRVE\x01" + b"aevtrapp" + struct.pack(">H", 1) + b"prdtutf8" + struct.pack(">I", len(queue)) + queue
with socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET) as s:
    s.connect(sys.argv[1])
    s.send(event)
SEND
status=0
timeout 20 tail --pid="$selector_pid" -f /dev/null || status=$?
[ "$status" -eq 0 ] || { echo "demo-utility-classic: the selector did not hand the queue over" >&2; exit 1; }
utility=$(timeout 60 xdotool search --sync --onlyvisible --class '^qv-utility-classic$' | head -1)
started "$(xdotool getwindowpid "$utility")"
xdotool windowmove "$utility" 40 40
# The disc task reads the printer's settings (each answer ends in a read
# that waits out its time-out, 3 s).
sleep 26
shot "$utility" "$TRV_DEMO_OUT/classic-window.png"
echo "demo-utility-classic: window \"$(xdotool getwindowname "$utility")\""


# The printer runs out of black ink: the status alert.
# (A window of the utility's may come and go meanwhile: the alert is the
# one that stays.)
for _ in $(seq 10); do
  alert=$(demo_other_window 240 0.5 "$utility" --class '^qv-utility-classic$')
  [ -n "$alert" ] || { echo "demo-utility-classic: no status alert" >&2; exit 1; }
  sleep 2
  xdotool getwindowname "$alert" >/dev/null 2>&1 && break
done
xdotool windowmove "$alert" 560 300
sleep 1
shot "$alert" "$TRV_DEMO_OUT/classic-alert.png"
echo "demo-utility-classic: status alert \"$(xdotool getwindowname "$alert")\""
shot "$utility" "$TRV_DEMO_OUT/classic-window-out-of-ink.png"
# Its OK (the window's lower right corner) puts the alert away.
read -r aw ah < <(xwininfo -id "$alert" | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')
xdotool mousemove --window "$alert" "$((aw - 40))" "$((ah - 22))" click 1
sleep 1
xdotool search --onlyvisible --class '^qv-utility-classic$' 2>/dev/null | grep -qx "$alert" &&
  { echo "demo-utility-classic: the status alert's OK did not put it away" >&2; exit 1; }

# Its menus, each a window of its own: the application menu, then the View
# menu two to its right.
menu_shot() {
  local popup
  sleep 2
  popup=$(demo_other_window 20 0.2 "$utility" --class '^qv-utility-classic$')
  [ -n "$popup" ] || { echo "demo-utility-classic: no menu opened" >&2; exit 1; }
  shot "$popup" "$1"
}
xdotool windowfocus --sync "$utility"
xdotool mousemove --window "$utility" 30 10 click 1
menu_shot "$TRV_DEMO_OUT/classic-application-menu.png"
xdotool key Right Right
menu_shot "$TRV_DEMO_OUT/classic-view-menu.png"
xdotool key Escape Escape
sleep 1
stop_programs

# Started bare (as its desktop entry starts it), with no launch event and
# no recent printer, while the printer is plugged in: after 5 s the window
# opens on it. Quit, it keeps the printer as its most recent one.
rm -rf "$XDG_CONFIG_HOME"
mkdir -p "$XDG_CONFIG_HOME"
start=$(date +%s)
"$classic/Contents/MacOS/qv-utility-classic" &
bare=$!
started "$bare"
utility=$(timeout 30 xdotool search --sync --onlyvisible --pid "$bare" --name '^QV Utility Classic$' | head -1)
shown=$(date +%s)
xdotool windowmove "$utility" 40 40
# (its disc task reads the printer's settings, as above)
sleep 26
shot "$utility" "$TRV_DEMO_OUT/classic-plugged-in.png"
for _ in $(seq 30); do
  xdotool windowfocus --sync "$utility" key ctrl+q 2>/dev/null || true
  sleep 1
  kill -0 "$bare" 2>/dev/null || break
done
echo "demo-utility-classic: bare start with the printer plugged in opened its window after $((shown - start)) s;" \
  "recent printer kept: $(grep -aq 'usb://Varnholt/Quenby?serial=DEMO1' "$XDG_CONFIG_HOME/com.qv.UtilityClassic.plist" &&
    echo yes || echo no)"
stop_programs

# Started bare with no printer plugged in (an empty bus) and no recent
# printer: after 5 s the selector comes up and the utility ends.
rm -rf "$XDG_CONFIG_HOME"
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
  '<plist version="1.0"><dict><key>Devices</key><array/></dict></plist>' > "$work/empty-bus.plist"
export TRV_USB_SCENARIO=$work/empty-bus.plist
start=$(date +%s)
"$classic/Contents/MacOS/qv-utility-classic" &
bare=$!
started "$bare"
selector=$(timeout 30 xdotool search --sync --onlyvisible --name '^QV Printer Selector$' | head -1)
shown=$(date +%s)
started "$(xdotool getwindowpid "$selector")"
xdotool windowmove "$selector" 20 20
sleep 4
shot "$selector" "$TRV_DEMO_OUT/classic-selector.png"
status=0
timeout 10 tail --pid="$bare" -f /dev/null || status=$?
echo "demo-utility-classic: bare start handed over to the selector after $((shown - start)) s;" \
  "utility ended: $([ "$status" -eq 0 ] && echo yes || echo no)"
echo "demo-utility-classic: pictures in $TRV_DEMO_OUT"
exit 0
