#!/usr/bin/env bash
# Demonstration: the smart-group editor holding a group of three rules
# (a name that contains "Quenby", a Bonjour connection, an address that
# ends with ".local"; any of them). Under a virtual X server the editor's
# demonstration program, in a bundle of its own that carries the editor's
# texts, opens the editor as the device list does; the picture is
# smartgroup-editor.png.
#   demo-smartgroup-editor.sh BUILD-DIR OUT-FOLDER
# Needs the target kldwidgets-smartgroup-demo built in BUILD-DIR (a build
# with tests), Xvfb, twm, xdotool and xwd (scripts/setup-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

demo_arguments OUT-FOLDER "$@"
program="$build/apps/kldcommonlib/widgets/SmartGroupEditorDemo.app/Contents/MacOS/kldwidgets-smartgroup-demo"
[ -x "$program" ] || {
  echo "demo-smartgroup-editor: build the target kldwidgets-smartgroup-demo first" >&2
  exit 2
}
demo_need_tools Xvfb twm xdotool xwd
demo_work

demo_session
# The editor opens 729 points over the screen's bottom edge.
demo_xvfb 1280x1024
# The window manager draws a dialog's title bar too.
demo_window_manager DecorateTransients

"$program" 30 &
demo_track $!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Smart Group$" | head -1)
sleep 2
demo_shot "$out/smartgroup-editor.png"
echo "demo-smartgroup-editor: window $window \"$(xdotool getwindowname "$window")\", $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"
echo "demo-smartgroup-editor: picture in $out/smartgroup-editor.png"
