# shellcheck shell=bash
# The demonstrations' common steps, sourced (bash) by scripts/demo-*.sh
# after `set -euo pipefail`:
#   here=$(cd "$(dirname "$0")" && pwd)
#   source "$here/demo-lib.sh"
# Sets `tree` (the checkout) and `demo_name` (the script's name, in its
# messages). The programs a demonstration starts through demo_track (and
# those of the namespace helpers) are stopped, last first, when it ends, and
# its work folder (demo_work) is removed, what was mounted in it first.

tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
demo_name=$(basename "$0" .sh)
# shellcheck source=../testsupport/namespace/test-namespace.sh
source "$tree/testsupport/namespace/test-namespace.sh"

# demo_arguments OUT-NAME ARG...: the two arguments BUILD-DIR (build,
# absolute) and the output (out, absolute); OUT-NAME names the second in
# the usage line, and an output named "OUT-FOLDER" is made as a folder.
demo_arguments() {
  local what=$1
  shift
  [ $# -eq 2 ] || { echo "usage: $demo_name.sh BUILD-DIR $what" >&2; exit 2; }
  build=$(cd "$1" && pwd)
  out=$(realpath -m "$2")
  if [ "$what" = OUT-FOLDER ]; then mkdir -p "$out"; fi
}

# demo_need_programs PATH...: each built program or bundle is there.
demo_need_programs() {
  local program
  for program in "$@"; do
    [ -e "$program" ] || { echo "$demo_name: build $program first" >&2; exit 2; }
  done
}

# demo_need_tools COMMAND...: each command is on PATH.
demo_need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$demo_name: $tool missing (scripts/setup-deps.sh)" >&2; exit 2; }
  done
}

# demo_need_utility [PROGRAM...]: what a demonstration of the utility over
# the simulated printer needs: the launcher, the utility, the simulator and
# the core's test plug-in of connection type "IP" (a build with tests), each
# PROGRAM, and Xvfb, twm, xdotool, xwininfo and xwd.
demo_need_utility() {
  demo_need_programs "$build/apps/brisvold-launcher/BrisvoldLauncher" "$build/apps/qv-utility/qv-utility" \
    "$build/testsupport/trv-disc-printer-sim" \
    "$build/Frameworks/Core.framework/Contents/Resources/PlugIns/TestIPDevice.plugin/Contents/MacOS/TestIPDevice" "$@"
  demo_need_tools Xvfb twm xdotool xwininfo xwd
}

demo_pids=()
# demo_track PID: a program stopped (and reaped) when the demonstration ends.
demo_track() { demo_pids+=("$1"); }
# demo_track_program PATH: every running process of the program at PATH (a
# copy in the work folder, this demonstration's own), tracked; sets
# program_pid to the first one's id (empty when none runs).
demo_track_program() {
  local pid
  program_pid=""
  for pid in $(pgrep -x -f -- "$1"); do
    demo_track "$pid"
    program_pid=${program_pid:-$pid}
  done
}
# demo_stop PID: stops a program now (nothing when PID is empty or gone).
demo_stop() { [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null || true; }
demo_cleanup() {
  local i
  for ((i = ${#demo_pids[@]} - 1; i >= 0; i--)); do demo_stop "${demo_pids[i]}"; done
  # shellcheck disable=SC2086 # the ids the namespace helpers started
  for i in $namespace_pids; do demo_stop "$i"; done
  [ -n "${work:-}" ] || return 0
  # What the demonstration mounted in its work folder (a private root with
  # the machine's /dev bound in it) goes first, the deepest first: the
  # removal stays in the work folder's own file system.
  { findmnt -rn -o TARGET | grep "^$work/" || true; } | sort -r | while read -r i; do umount -l "$i" 2>/dev/null || true; done
  rm -rf --one-file-system "$work"
}

# demo_work: the work folder (work), removed at the end with everything
# demo_track started.
demo_work() {
  work=$(mktemp -d "/tmp/trv-$demo_name.XXXXXX")
  trap demo_cleanup EXIT
}

# demo_display_programs: the environment of programs that draw on a
# display; in an ASan build the system libraries' own leaks (fontconfig,
# D-Bus) are not the programs', and neither is the keymap library's
# strndup of a text without its end (the X connection's keyboard), which
# strict string checks report.
demo_display_programs() {
  unset QT_QPA_PLATFORM
  export LSAN_OPTIONS=suppressions=$tree/platform/appkit/tests/lsan-system.supp
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0
}

# demo_session: that, in a desktop session of the work folder's own (HOME,
# XDG_RUNTIME_DIR). The session has no message bus, and its address says so
# (where a user session's bus would listen): with no address at all, the
# first session-bus look-up of a program on a display (the toolkit's
# accessibility bridge, as its event loop starts) has the D-Bus library fork
# the program to start a bus; in an ASan build the forked copy of a threaded
# program can hang on the allocator's lock, and the program with it, before
# it shows a window or takes a launch event.
demo_session() {
  mkdir -m 0700 "$work/runtime"
  mkdir -p "$work/home"
  export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
  demo_display_programs
}

# demo_xvfb WIDTHxHEIGHT: a virtual X server of that screen on a display
# no other X server holds (other demonstrations may run beside); sets
# display and DISPLAY, and returns once it answers. Its framebuffer, what a
# monitor would show, is the file "$work/screen/Xvfb_screen0" (a window
# dump; demo_shot). It listens on its socket file only (as the installed
# suite's test does in its root): an abstract socket would be shared with
# the X servers of other roots in the same network namespace.
demo_xvfb() {
  local number xvfb_pid=""
  mkdir -p "$work/screen"
  for _ in $(seq 20); do
    number=$((200 + RANDOM % 300))
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -screen 0 "$1x24" -nolisten tcp -nolisten local -noreset -fbdir "$work/screen" 2>"$work/xvfb.err" &
    xvfb_pid=$!
    display=:$number
    export DISPLAY=$display
    for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
    kill -0 "$xvfb_pid" 2>/dev/null && break
    xvfb_pid=""
  done
  [ -n "$xvfb_pid" ] || { echo "$demo_name: no X server: $(cat "$work/xvfb.err")" >&2; exit 1; }
  demo_track "$xvfb_pid"
}

# demo_window_manager [TWMRC-LINE...]: a window manager that draws the
# title bars; windows stand where they ask to.
# twm with fonts the X server has built in ("fixed"): its default font
# ("variable") comes only with the X fonts packages, and without it twm
# does not start. Its warnings (each character set of the locale that the
# fonts lack) go to its standard output, and both are dropped.
demo_window_manager() {
  printf '%s\n' RandomPlacement 'UsePPosition "on"' NoGrabServer 'TitleFont "fixed"' 'ResizeFont "fixed"' \
    'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' "$@" > "$work/twmrc"
  twm -display "$display" -f "$work/twmrc" >/dev/null 2>&1 &
  demo_track $!
  sleep 1
}

# demo_shot FILE: the whole screen as a PNG, read from the X server's
# framebuffer (the pointer included). Not `xwd -root`: the toolkit gives its
# windows a colormap of their own, and xwd then reads each colormap's part
# of the screen from the lowest window of that colormap, so a dialog or
# menu over another window of the same program comes out as the hidden part
# of the window below (black). demo_window_shot WINDOW FILE: one window's
# own picture.
demo_shot() { python3 "$tree/scripts/xwd-to-png.py" "$1" < "$work/screen/Xvfb_screen0"; }
demo_window_shot() { xwd -id "$1" -display "$display" | python3 "$tree/scripts/xwd-to-png.py" "$2"; }

# demo_other_window TRIES PAUSE WINDOW SEARCH...: prints the first visible
# window `xdotool search` finds with SEARCH other than WINDOW, asked TRIES
# times PAUSE seconds apart; nothing when none comes.
demo_other_window() {
  local tries=$1 pause=$2 window=$3 other=""
  shift 3
  for _ in $(seq "$tries"); do
    other=$(xdotool search --onlyvisible "$@" 2>/dev/null | grep -vx "$window" | head -1 || true)
    [ -n "$other" ] && break
    sleep "$pause"
  done
  echo "$other"
}

# demo_simulator SCENARIO [OPTION...]: the simulated disc printer
# (trv-disc-printer-sim of the build) on a loopback port; sets uri (its
# socket:// address) and simulator_pid.
demo_simulator() {
  local scenario=$1 output
  shift
  output=$(mktemp "$work/simulator.XXXXXX")
  "$build/testsupport/trv-disc-printer-sim" "$@" "$scenario" > "$output" &
  simulator_pid=$!
  demo_track "$simulator_pid"
  for _ in $(seq 50); do [ -s "$output" ] && break; sleep 0.1; done
  uri=$(head -1 "$output")
  case "$uri" in socket://127.0.0.1:*/) ;; *) echo "$demo_name: the simulator did not start" >&2; exit 1 ;; esac
}

# demo_utility_bundle APPS [INFO-KEY...]: the launcher and "QV Utility.app"
# in the applications folder APPS as installed (the utility with its
# controllers schema, model configurations and strings table as the build
# puts it together, the "TRVPU Plugins" beside them); INFO-KEY adds lines to
# the utility's Info.plist. Sets utility (its Contents folder) and launcher.
demo_utility_bundle() {
  local apps=$1
  shift
  utility="$apps/QV Utility.app/Contents"
  launcher="$apps/BrisvoldLauncher.app/Contents/MacOS/BrisvoldLauncher"
  mkdir -p "$apps/BrisvoldLauncher.app/Contents/MacOS" "$utility/MacOS" "$utility/Resources/en.lproj"
  cp "$build/apps/brisvold-launcher/BrisvoldLauncher" "$launcher"
  # The launcher starts the program of that name.
  cp "$build/apps/qv-utility/qv-utility" "$utility/MacOS/QV Utility"
  cp "$tree/apps/qv-utility/resources/ControllersSchema.plist" "$tree/data/Utility/ModelConfigurations.plist" \
    "$utility/Resources/"
  cp "$build/apps/qv-utility/Resources/en.lproj/Localizable.strings" "$utility/Resources/en.lproj/"
  cp -r "$tree/data/Utility/TRVPU Plugins" "$apps/"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo -n '<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.qv.QVUtility</string>'
    echo -n '<key>CFBundleExecutable</key><string>QV Utility</string><key>CFBundleName</key><string>QV Utility</string>'
    printf '%s' "$@"
    echo '</dict></plist>'
  } > "$utility/Info.plist"
}

# demo_launch_utility ARG...: the launcher of demo_utility_bundle run with
# ARG. It returns once the utility it started takes launch events, so the
# utility's process is known (utility_pid) and stopped at the end even when
# it shows no window; a launcher that fails ends the demonstration.
demo_launch_utility() {
  local status=0
  timeout 30 "$launcher" "$@" || status=$?
  demo_track_program "$utility/MacOS/QV Utility"
  utility_pid=$program_pid
  [ "$status" -eq 0 ] || { echo "$demo_name: the launcher failed (exit status $status)" >&2; exit 1; }
  [ -n "$utility_pid" ] || { echo "$demo_name: the utility does not run" >&2; exit 1; }
}

# demo_window SECONDS WHAT SEARCH...: the first visible window that
# `xdotool search` finds with SEARCH within SECONDS (window); when none
# comes, the demonstration ends saying it waited for WHAT.
demo_window() {
  local seconds=$1 what=$2
  shift 2
  window=$(timeout "$seconds" xdotool search --sync --onlyvisible "$@" 2>/dev/null | head -1) || true
  [ -n "$window" ] || { echo "$demo_name: no window of $what came within $seconds s" >&2; exit 1; }
}

# demo_selector_bundle APPS: "QV Printer Selector.app" of the build in the
# applications folder APPS as installed, with its plug-in and texts; sets
# bundle.
demo_selector_bundle() {
  bundle="$1/QV Printer Selector.app"
  mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/PlugIns" "$bundle/Contents/Resources/en.lproj"
  cp "$TRV_DEMO_BUILD/apps/printer-selector/qv-printer-selector" "$bundle/Contents/MacOS/"
  cp -r "$TRV_DEMO_BUILD/selection/brannock/PlugIns/Brannock.bundle" "$bundle/Contents/PlugIns/"
  cp "$tree/apps/printer-selector/window/resources/en.lproj/Localizable.strings" "$bundle/Contents/Resources/en.lproj/"
  cat > "$bundle/Contents/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.qv.PrinterSelector</string><key>CFBundleExecutable</key><string>qv-printer-selector</string><key>CFBundleName</key><string>QV Printer Selector</string></dict></plist>
PLIST
}

# demo_model_database APPS MODEL UTILITY [GENERAL-KEYS [USB-KEYS]]: the
# model database beside the applications folder APPS with one model: its
# display name and identifiers MODEL, its utility the application UTILITY;
# the keys (plist text) are added to its "General" and "USB" dictionaries.
demo_model_database() {
  mkdir -p "$1/Printer Model Data Files"
  cat > "$1/Printer Model Data Files/$2.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>General</key>
	<dict>
		<key>Family</key><string>borrane</string>
		<key>Utility Name</key><string>$3</string>
		<key>Model Display Name</key><string>$2</string>
		<key>IsSupportedIPv6</key><integer>0</integer>${4:+
		$4}
	</dict>
	<key>USB</key>
	<dict><key>USBX Model Identifier</key><string>$2</string>${5:-}</dict>
	<key>TCP/IP</key>
	<dict><key>TCP/IP Model Identifier</key><string>$2</string></dict>
</dict>
</plist>
PLIST
}

# demo_in_namespace: runs the demonstration again (bash) in a mount and
# network namespace of its own, with TRV_DEMO_INSIDE=1 and its build and
# output in TRV_DEMO_BUILD and TRV_DEMO_OUT.
demo_in_namespace() {
  export TRV_DEMO_INSIDE=1 TRV_DEMO_BUILD=$build TRV_DEMO_OUT=$out
  exec unshare -m -n --propagation private bash "$0"
}

# demo_selector_stages [NETWORK-STEP...]: the steps before a demonstration
# with the selector's scheduler. Outside the namespace it enters one
# (demo_in_namespace); there it brings the loopback up, runs NETWORK-STEP
# (when given) and starts the scheduler (demo_selector_cupsd). It returns
# only inside the scheduler (TRV_DEMO_INSIDE=2).
demo_selector_stages() {
  case "${TRV_DEMO_INSIDE:-}" in
  "") demo_in_namespace ;;
  1)
    ip link set lo up
    "$@"
    demo_selector_cupsd
    ;;
  esac
}

# demo_selector_window: starts the selector of demo_selector_bundle and
# waits for its main window, moved to (20, 20) and sized 860x440; sets
# selector_pid and selector_window.
demo_selector_window() {
  "$bundle/Contents/MacOS/qv-printer-selector" &
  selector_pid=$!
  demo_track "$selector_pid"
  selector_window=$(timeout 30 xdotool search --sync --onlyvisible --name '^QV Printer Selector$' | head -1)
  xdotool windowmove "$selector_window" 20 20
  xdotool windowsize "$selector_window" 860 440
}

# demo_selector_cupsd: in the namespace, runs the demonstration again
# (TRV_DEMO_INSIDE=2) inside a private scheduler on 127.0.0.1:631 (the
# print-queue view's address), its own queue "discusb" of the selection
# tests' PPD.
demo_selector_cupsd() {
  export TRV_DEMO_INSIDE=2
  exec bash "$tree/testsupport/cupsd/private-cupsd.sh" --port 631 --queue discusb --filter /bin/true \
    --ppd "$tree/selection/brannock/tests/plain.ppd" -- bash "$0"
}
