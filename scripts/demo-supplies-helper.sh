#!/usr/bin/env bash
# Demonstration of the two command-line tools, left as a transcript (they
# have no window):
#   - qvSuppliesTool's report of the queue "discsim", a socket:// queue of a
#     private scheduler on the simulated disc printer, and how it ends
#     without a queue ID and with an unknown one;
#   - KLDPrivilegedHelper through the real pkexec and polkitd on a private
#     system bus (apps/privileged-helper/tests/polkit-for-real.sh): an
#     allowed user's write record, a denied user's, root's, each followed by
#     `ls -lR` of what was written.
#   demo-supplies-helper.sh BUILD-DIR TRANSCRIPT
# Needs root, cupsd, pkexec and polkitd; run it where port 8631 is free
# (in a network namespace of its own on a shared machine: unshare -n, with
# the loopback up). Build first:
#   qvSuppliesTool trv-disc-printer-sim trv-test-filter core_test_plugin_TestIPDevice
#   dmf_table KLDPrivilegedHelper (and the applications component's other programs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

if [ -z "${TRV_DEMO_INSIDE:-}" ]; then
  demo_arguments TRANSCRIPT "$@"
  demo_need_programs "$build"/{apps/supplies-tool/qvSuppliesTool,testsupport/trv-disc-printer-sim} \
    "$build/apps/privileged-helper/KLDPrivilegedHelper"
  filter=$(find "$build/driver/frontend" -maxdepth 2 -name trv-test-filter -type f | head -1)
  [ -n "$filter" ] || { echo "demo-supplies-helper: build trv-test-filter first" >&2; exit 2; }
  helper=$(sed -n 's|.*"org.freedesktop.policykit.exec.path">\(.*\)</annotate>.*|\1|p' \
    "$build/apps/privileged-helper/com.qv.printerutility.policy" | head -1)
  status=0
  # The group runs in the pipeline's subshell: its own status, handed out.
  {
    failed=0
    echo "== qvSuppliesTool ($(date -u '+%Y-%m-%d %H:%M UTC'))"
    TRV_DEMO_INSIDE=1 TRV_DEMO_BUILD=$build bash "$tree/testsupport/cupsd/private-cupsd.sh" --queue discsim \
      --filter "$filter" --ppd "$tree/driver/frontend/tests/scheduler/trv-test.ppd" -- bash "$0" || failed=1
    echo
    echo "== KLDPrivilegedHelper through pkexec and polkitd, installed as $helper"
    unshare -m --propagation private bash "$tree/apps/privileged-helper/tests/polkit-for-real.sh" "$build" \
      "$helper" || failed=1
    exit "$failed"
  } 2>&1 | tee "$out" || status=$?
  echo "demo-supplies-helper: transcript in $out"
  exit "$status"
fi

# Inside the private scheduler: the simulated printer and its queue.
build=$TRV_DEMO_BUILD
demo_work
cat >"$work/scenario.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>device-id</key>
<string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:S1;S:0080c980810000000C180024B82C00214;</string></dict></plist>
PLIST
demo_simulator "$work/scenario.plist" 2>"$work/sim.err"
ln -sf /usr/lib/cups/backend/socket "$TRV_CUPSD_ROOT/lib/backend/socket"
lpadmin -p discsim -E -v "$uri" -P "$tree/driver/frontend/tests/scheduler/trv-test.ppd"
echo "\$ lpstat -v discsim"
lpstat -v discsim
tool=$TRV_DEMO_BUILD/apps/supplies-tool/qvSuppliesTool
for args in "discsim" "discsim prtMarkerSuppliesTable someOtherTable" "" "nosuchqueue"; do
  echo
  echo "\$ qvSuppliesTool $args"
  status=0
  # shellcheck disable=SC2086 # the arguments, split on purpose
  "$tool" $args 2>&1 || status=$?
  echo "(exit status $status)"
done
