#!/usr/bin/env bash
# Demonstration: the devices pane of the utility's window. Three simulated
# disc printers (trv-disc-printer-sim) serve loopback ports; a private
# scheduler holds two of them as socket://127.0.0.1:PORT/ queues ("Disc
# Lab" and "Disc Office"); the user's defaults hold a smart group "Queued
# printers" (Address contains the first printer's ":PORT/", or the
# second's, or the connection is USB) with the smart groups expanded. Under a virtual X server the launcher hands the
# utility the two queues and the third printer's URI; the first printer
# then stops answering. The picture (utility-devices.png) shows the pane:
# the printers group with each device's status image (green: answers,
# grey: does not; the white tray: a print queue here; the selected row's
# ring), the smart-groups group and the group's two members; beside it the
# tasks pane of the selected printer (with the disc task when it is built).
#   demo-utility-devices.sh BUILD-DIR OUT-FOLDER
# Then the group's context menu opens the smart-group editor on it with its
# three rules (utility-devices-editor.png), whole on the 1280x800 screen.
# The group's row is clicked at a point of the window (TRV_DEMO_GROUP_ROW,
# "X Y" from its corner), and each step waits for what it leads to, with a
# time limit: the demonstration ends with an error rather than hang.
# Needs root (the scheduler), a build with tests (the simulator and the
# core's test plug-in of connection type "IP"), Xvfb, twm, xdotool,
# xwininfo and xwd (scripts/setup-deps.sh); run it where port 8631 is free
# (in a network namespace of its own on a shared machine: unshare -n, with
# the loopback up).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

if [ -z "${TRV_DEMO_INSIDE:-}" ]; then
  demo_arguments OUT-FOLDER "$@"
  demo_need_utility
  demo_need_tools lpadmin
  export TRV_DEMO_INSIDE=1 TRV_DEMO_BUILD=$build TRV_DEMO_OUT=$out
  ppd=$tree/apps/kldcommonlib/tests/queues/plain.ppd
  exec bash "$tree/testsupport/cupsd/private-cupsd.sh" --queue unused --filter /bin/true --ppd "$ppd" -- bash "$0"
fi
build=$TRV_DEMO_BUILD
out=$TRV_DEMO_OUT
demo_work

# The printers: each prints its URI first.
uris=()
simulators=()
for serial in 1 2 3; do
  cat > "$work/scenario$serial.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:DEMO$serial;S:0080c980810000000C180024082C00220;</string></dict></plist>
PLIST
  demo_simulator "$work/scenario$serial.plist"
  uris+=("$uri")
  simulators+=("$simulator_pid")
done

# Two of them as print queues (a stub backend: the scheduler refuses a
# scheme it has no backend for, and nothing is printed here).
printf '#!/bin/sh\nexit 0\n' > "$TRV_CUPSD_ROOT/lib/backend/socket"
chmod 0755 "$TRV_CUPSD_ROOT/lib/backend/socket"
lpadmin -p disclab -E -v "${uris[0]}" -D 'Disc Lab'
lpadmin -p discoffice -E -v "${uris[1]}" -D 'Disc Office'

# The applications folder as installed, with the status images, the
# strings table as the build puts it together and the model's task (when
# it is built).
apps=$work/Applications
demo_utility_bundle "$apps" '<key>CoreCompatibility</key><string>KLDCore-1</string>'
cp "$tree"/apps/qv-utility/resources/images/*.png "$utility/Resources/"
task="$build/apps/disc-task/TRVPU Plugins/DiscPrintingSettingsTask.plugin"
[ -d "$task" ] && cp -r "$task" "$apps/TRVPU Plugins/"

# The user's defaults: the stored smart group, its group rows expanded.
demo_session
unset XDG_CONFIG_HOME
mkdir -p "$work/home/.config"
cat > "$work/home/.config/com.qv.QVUtility.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>NotFirstLaunch</key><true/>
<key>NSOutlineView Items DevicesOutlineRepresentationState</key>
<array><string>0</string><string>1</string><string>2:Queued printers</string></array>
<key>SmartGroups</key><array><dict>
<key>SmartGroupName</key><string>Queued printers</string>
<key>SmartGroupRulesMatchStyle</key><integer>1</integer>
<key>SmartGroupRules</key><array>
<dict><key>SmartGroupRuleProperty</key><integer>2</integer><key>SmartGroupRuleCriterion</key><integer>0</integer>
<key>SmartGroupRuleValueType</key><integer>-1</integer><key>SmartGroupRuleValue</key><string>${uris[0]#socket://127.0.0.1}</string></dict>
<dict><key>SmartGroupRuleProperty</key><integer>2</integer><key>SmartGroupRuleCriterion</key><integer>0</integer>
<key>SmartGroupRuleValueType</key><integer>-1</integer><key>SmartGroupRuleValue</key><string>${uris[1]#socket://127.0.0.1}</string></dict>
<dict><key>SmartGroupRuleProperty</key><integer>3</integer><key>SmartGroupRuleCriterion</key><integer>2</integer>
<key>SmartGroupRuleValueType</key><integer>0</integer><key>SmartGroupRuleValue</key><string></string></dict>
</array></dict></array>
</dict></plist>
PLIST
# Every wait below is for a condition, given up after a time limit: the
# demonstration then ends with an error instead of hanging.
#   wait_until SECONDS WHAT COMMAND...
wait_until() {
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "demo-utility-devices: gave up after ${limit} s waiting for $what" >&2
      exit 1
    fi
    sleep 0.2
  done
}
x() { timeout 10 xdotool "$@"; }
# The screen is tall and wide enough for the smart-group editor's fixed
# frame (its top edge 729 points above the screen's bottom, 1030 wide).
demo_xvfb 1280x800
demo_window_manager

shoot() { demo_shot "$out/$1"; }
title_is() { [ "$(x getwindowname "$window")" = "$1" ]; }

demo_launch_utility -qid disclab
demo_window 30 "the utility" --class "QV Utility|qv-utility|QV"
# Each launch selects its device in the window, whose title then names it.
wait_until 30 "the window of \"Disc Lab\"" title_is "Disc Lab"
timeout 30 "$launcher" -qid discoffice
wait_until 30 "the window of \"Disc Office\"" title_is "Disc Office"
timeout 30 "$launcher" -uri "${uris[2]}"
wait_until 30 "the window of ${uris[2]}" title_is "${uris[2]}"
x windowmove "$window" 40 30
# The first printer stops answering: the reachability check (every five
# seconds) greys its row.
demo_stop "${simulators[0]}"
sleep 12
shoot utility-devices.png

# The group's row, found from the window's own corner (where the window
# stands on the screen does not matter): clicked, it leaves the window
# without a device. Its context menu then opens Edit Smart Group (the third
# item the keys reach; Remove Device is off for a group): the editor with
# the group's three rules.
x mousemove --window "$window" ${TRV_DEMO_GROUP_ROW:-100 160}
x click 1
wait_until 20 "the group's row to be selected (window without device)" title_is "QV Utility"
x click 3
sleep 1
x key Down Down Down Return
editor=$(timeout 20 xdotool search --sync --onlyvisible --name '^Smart Group$' | head -1)
[ -n "$editor" ] || { echo "demo-utility-devices: the smart-group editor did not open" >&2; exit 1; }
sleep 1
shoot utility-devices-editor.png
x key --window "$editor" Escape
echo "demo-utility-devices: window \"$(x getwindowname "$window")\"; pictures in $out"
