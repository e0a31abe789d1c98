#!/bin/sh
# The tasks pane against the simulated disc printer under Xvfb: starts
# trv-disc-printer-sim with this folder's scenario, runs the demo program
# on a virtual screen and leaves tasks-grid.png and tasks-search.png in the
# output folder.
#   demo.sh BUILD-TREE OUTPUT-FOLDER
set -eu
build=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cmake --build "$build" --target qvutility-tasks-demo trv-disc-printer-sim kldtasks_test_bundles >/dev/null
sim_out=$(mktemp)
"$build/testsupport/trv-disc-printer-sim" "$here/scenario.plist" >"$sim_out" &
sim=$!
trap 'kill "$sim" 2>/dev/null; rm -f "$sim_out"' EXIT
for _ in 1 2 3 4 5 6 7 8 9 10; do
  [ -s "$sim_out" ] && break
  sleep 0.3
done
uri=$(head -n 1 "$sim_out")
echo "simulated printer: $uri"
xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/apps/qv-utility/tasks/qvutility-tasks-demo" "$uri" \
  "$build/apps/kldcommonlib/tasks/TaskHost.app" "$out"
