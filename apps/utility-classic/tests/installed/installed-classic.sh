#!/usr/bin/env bash
# QV Utility Classic as the package installs it (the applications component
# staged under a temporary DESTDIR, the build tree out of its reach; the
# device-access library reads the installed device descriptions there),
# started as its desktop entry starts it, with no printer to reopen, under
# a virtual X server with a window manager: with a disc printer plugged in
# (the simulated USB bus) it opens its window on that printer after its
# start delay and hands nothing over to the printer selector.
#   installed-classic.sh BUILD-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
for tool in Xvfb twm xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing (scripts/setup-deps.sh)"; exit 77; }
done
# shellcheck source=../../../../scripts/demo-lib.sh
source "$here/../../../../scripts/demo-lib.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

demo_work
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --component applications >/dev/null
# The desktop entry's command, through the link the package puts on the path.
entry=$stage/usr/share/applications/qv-utility-classic.desktop
[ -f "$entry" ] || fail "no desktop entry $entry"
command=$(sed -n 's/^Exec=//p' "$entry")
[ "$command" = qv-utility-classic ] || fail "the desktop entry runs \"$command\""
link=$(readlink "$stage/usr/bin/$command") || fail "no $command on the path"
program=$stage$link
[ -x "$program" ] || fail "no $program"

# The disc printer on the simulated bus, idle, as the device-access library
# finds it through the installed description (vendor and product names).
cat > "$work/scenario.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Devices</key><array><dict>
<key>VendorID</key><integer>4660</integer><key>ProductID</key><integer>22136</integer>
<key>Manufacturer</key><string>Varnholt</string><key>Product</key><string>Quenby</string>
<key>SerialNumber</key><string>INST1</string>
<key>DeviceID</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:INST1;S:0080c980810000000C180024B82C00214;</string>
<key>Interfaces</key><array><dict><key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer>
<key>Protocol</key><integer>2</integer><key>Endpoints</key><array>
<dict><key>Address</key><integer>129</integer></dict><dict><key>Address</key><integer>1</integer></dict>
</array></dict></array></dict></array></dict></plist>
PLIST
export TRV_USB_SCENARIO=$work/scenario.plist TRV_SERVICES_ROOT=$stage
demo_session
export XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$XDG_CONFIG_HOME"
demo_xvfb 1024x640
demo_window_manager

"$program" > "$work/classic.log" 2>&1 &
pid=$!
demo_track "$pid"
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^QV Utility Classic$' 2>/dev/null |
  head -1) || true
if [ -z "$window" ]; then
  # What it did instead: the selector's window, which is put away.
  selector=$(timeout 5 xdotool search --sync --onlyvisible --name '^QV Printer Selector$' 2>/dev/null | head -1) || true
  if [ -n "$selector" ]; then
    demo_track "$(xdotool getwindowpid "$selector")"
    fail "the utility handed over to the printer selector although a disc printer is plugged in"
  fi
  fail "no window of the utility: $(cat "$work/classic.log")"
fi
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the utility ended: $(cat "$work/classic.log")"
if selector=$(xdotool search --onlyvisible --name '^QV Printer Selector$' 2>/dev/null | head -1) && [ -n "$selector" ]; then
  demo_track "$(xdotool getwindowpid "$selector")"
  fail "the printer selector came up beside the utility's window"
fi
# Quit (asked again while the disc task still reads the printer's
# settings, which waits for the printer's silence): the printer it showed
# is its most recent one now.
for _ in $(seq 30); do
  xdotool windowfocus --sync "$window" key ctrl+q 2>/dev/null || true
  for _ in $(seq 10); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null || break
done
kill -0 "$pid" 2>/dev/null && fail "the utility did not quit"
grep -aq 'usb://Varnholt/Quenby?serial=INST1' "$XDG_CONFIG_HOME/com.qv.UtilityClassic.plist" ||
  fail "the window did not show the plugged-in printer (no recent entry of it): $(ls -la "$XDG_CONFIG_HOME")"
echo "installed QV Utility Classic: opened on the plugged-in disc printer usb://Varnholt/Quenby?serial=INST1"
