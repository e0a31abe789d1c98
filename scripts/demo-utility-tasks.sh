#!/usr/bin/env bash
# Demonstration: the tasks pane of the utility's window for a simulated disc
# printer. The simulated printer (trv-disc-printer-sim) serves a loopback
# port; under a virtual X server the launcher, copied into its bundle beside
# a "QV Utility.app" that holds the utility, its controllers schema, model
# configurations and strings table, and the "TRVPU Plugins" beside them with the disc
# task's bundle, runs
#   BrisvoldLauncher -uri socket://127.0.0.1:PORT/
# The disc printer's model offers one task of its own, the disc printing
# settings. So that the task grid has two groups, the model configuration
# copied here also names four of the tests' task bundles (plain tasks that
# show their name only), two in the printer settings' group beside the
# disc task and two in the information group, found in a folder the
# utility's setting "KLDTaskPluginFolders" names. The window opens on the
# grid in two shaded bands under the status strip with the printer's state
# and ink bars (utility-tasks-grid.png); the toolbar's search field,
# given "info", darkens every icon but the two information tasks
# (utility-tasks-search.png); a double click on the disc task's icon opens
# it with the printer's stored values (utility-tasks-disc.png).
#   demo-utility-tasks.sh BUILD-DIR OUT-FOLDER
# Needs a build with tests (the simulator, the core's test plug-in of
# connection type "IP" and the test task bundles), Xvfb, twm, xdotool,
# xwininfo and xwd (scripts/setup-deps.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

demo_arguments OUT-FOLDER "$@"
demo_need_utility "$build/apps/disc-task/TRVPU Plugins/DiscPrintingSettingsTask.plugin/Contents/MacOS/DiscPrintingSettingsTask" \
  "$build/apps/kldcommonlib/tasks/TaskHost.app/Contents/PlugIns/PlainTask.plugin/Contents/MacOS/PlainTask"
demo_work

# The printer.
cat > "$work/scenario.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:DEMO1;S:0080c980810000000C180024082C00220;</string>
<key>model-info</key><dict><key>top-offset</key><integer>20</integer><key>left-offset</key><integer>-10</integer>
<key>inner-diameter</key><integer>400</integer><key>outer-diameter</key><integer>1100</integer></dict></dict></plist>
PLIST
demo_simulator "$work/scenario.plist"

# The applications folder as installed.
apps=$work/Applications
demo_utility_bundle "$apps" '<key>CoreCompatibility</key><string>KLDCore-1</string>'
# The model configuration with the tests' tasks added to the disc printer's.
python3 - "$tree/data/Utility/ModelConfigurations.plist" "$utility/Resources/ModelConfigurations.plist" <<'PY'
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    models = plistlib.load(f)
for bundle, name, group, keywords in (("PlainTask", "Test Task A", "1", "settings"),
                                      ("OtherPlainTask", "Test Task B", "1", "settings"),
                                      ("CuedTask", "Test Task C", "4", "info"),
                                      ("ExtraTask", "Test Task D", "4", "info")):
    models["Quenby"]["Plugins"].append({"PluginName": bundle, "Name": name, "Group": group, "Keywords": keywords})
with open(sys.argv[2], "wb") as f:
    plistlib.dump(models, f)
PY
mkdir -p "$work/TestTasks"
for task in PlainTask OtherPlainTask CuedTask; do
  cp -r "$build/apps/kldcommonlib/tasks/TaskHost.app/Contents/PlugIns/$task.plugin" "$work/TestTasks/"
done
cp -r "$build/apps/kldcommonlib/tasks/ExtraTasks/ExtraTask.plugin" "$work/TestTasks/"
cp -r "$build/apps/disc-task/TRVPU Plugins/DiscPrintingSettingsTask.plugin" "$apps/TRVPU Plugins/"

demo_session
mkdir -p "$work/home/.config"
cat > "$work/home/.config/com.qv.QVUtility.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>KLDTaskPluginFolders</key><array><string>$work/TestTasks</string></array></dict></plist>
PLIST
demo_xvfb 1024x640
demo_window_manager

shoot() { demo_shot "$out/$1"; }

demo_launch_utility -uri "$uri"
demo_window 30 "the device" --name "^${uri}$"
xdotool windowmove "$window" 40 30
# The strip reads the printer's state.
sleep 6
shoot utility-tasks-grid.png
# The toolbar's search field, after the Tasks item (the toolbar under the
# window's menu bar).
xdotool mousemove --window "$window" ${TRV_DEMO_SEARCH_FIELD:-173 33} click 1
xdotool type --delay 50 info
xdotool key Return
sleep 2
shoot utility-tasks-search.png
# The disc task's icon, the first band's first.
xdotool mousemove --window "$window" ${TRV_DEMO_TASK_ICON:-312 140} click --repeat 2 1
sleep 4
shoot utility-tasks-disc.png
echo "demo-utility-tasks: window \"$(xdotool getwindowname "$window")\"; pictures in $out"
