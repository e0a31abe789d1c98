#!/usr/bin/env bash
# Demonstration: the launcher hands a print queue to the utility. A private
# scheduler serves the queue "disc" (a socket:// printer named "Disc
# Printer"); under a virtual X server the launcher, copied into its bundle
# beside a "QV Utility.app" holding the tests' stub utility, runs
#   BrisvoldLauncher -qid disc -action DiscPrinting -params a b
# and the stub's window shows the device's URI, name and queue ID with the
# action and its arguments; a screenshot of the display is left as a PNG.
#   demo-launcher.sh BUILD-DIR OUT.png
# Needs root (the scheduler), Xvfb, xdotool and xwd (scripts/setup-deps.sh);
# run it where port 8631 is free (in a network namespace of its own on a
# shared machine: unshare -n, with the loopback up).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

if [ -z "${TRV_DEMO_INSIDE:-}" ]; then
  demo_arguments OUT.png "$@"
  demo_need_programs "$build/apps/brisvold-launcher/BrisvoldLauncher" "$build/apps/brisvold-launcher/launcher_stub_utility"
  demo_need_tools Xvfb xdotool xwd
  export TRV_DEMO_INSIDE=1 TRV_DEMO_BUILD=$build TRV_DEMO_OUT=$out
  ppd=$tree/apps/kldcommonlib/tests/queues/plain.ppd
  exec bash "$tree/testsupport/cupsd/private-cupsd.sh" --queue disc --filter /bin/true --ppd "$ppd" -- bash "$0"
fi

demo_work

# The queue: a socket printer with a description (a stub backend, as the
# scheduler refuses a scheme it has no backend for).
stub_backends socket
lpadmin -p disc -E -v 'socket://192.0.2.7' -D 'Disc Printer'

# The applications folder as installed.
apps=$work/Applications
mkdir -p "$apps/BrisvoldLauncher.app/Contents/MacOS" "$apps/QV Utility.app/Contents/MacOS"
cp "$TRV_DEMO_BUILD/apps/brisvold-launcher/BrisvoldLauncher" "$apps/BrisvoldLauncher.app/Contents/MacOS/"
cp "$TRV_DEMO_BUILD/apps/brisvold-launcher/launcher_stub_utility" "$apps/QV Utility.app/Contents/MacOS/QV Utility"
cat > "$apps/QV Utility.app/Contents/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.example.demo-utility</string><key>CFBundleExecutable</key><string>QV Utility</string></dict></plist>
PLIST

demo_session
export TRV_STUB_LOG=$work/stub.log TRV_STUB_WINDOW=20
demo_xvfb 640x360

"$apps/BrisvoldLauncher.app/Contents/MacOS/BrisvoldLauncher" -qid disc -action DiscPrinting -params a b
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Launch event$' | head -1)
xdotool windowmove "$window" 40 40
sleep 1
demo_shot "$TRV_DEMO_OUT"
# The stub ends before the display goes.
stub=$(xdotool getwindowpid "$window" 2>/dev/null || true)
if [ -n "$stub" ]; then
  kill "$stub" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$stub" 2>/dev/null || break; sleep 0.1; done
fi
echo "demo-launcher: the stub's window is in $TRV_DEMO_OUT"
cat "$TRV_STUB_LOG"
