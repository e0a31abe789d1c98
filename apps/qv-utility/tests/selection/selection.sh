#!/bin/sh
# The device list of the utility against a private scheduler on
# 127.0.0.1:631 in a network namespace of this test, with the simulated
# disc printer for the devices (the test program starts it and adds its
# queues). A backend of each scheme is in the scheduler's ServerBin (it
# refuses a device URI whose backend it lacks).
#   selection.sh PROGRAM PRIVATE-CUPSD PPD
set -eu
program=$1
cupsd_helper=$2
ppd=$3
if [ -z "${QV_SELECTION_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root"; exit 77; }
  unshare -n true 2>/dev/null || { echo "SKIP: no namespaces"; exit 77; }
  QV_SELECTION_INSIDE=1 exec unshare -n sh "$0" "$@"
fi
if [ "${QV_SELECTION_INSIDE}" = 1 ]; then
  ip link set lo up
  QV_SELECTION_INSIDE=2 exec bash "$cupsd_helper" --port 631 --queue zzhelper \
    --filter "$0" --ppd "$ppd" -- sh "$0" "$@"
fi

printf '#!/bin/sh\nexit 0\n' > "$TRV_CUPSD_ROOT/lib/backend/socket"
chmod 0755 "$TRV_CUPSD_ROOT/lib/backend/socket"
# The disc printer's PPD and one of a model no configuration serves.
sed 's/^\*ModelName: .*/*ModelName: "Varnholt Quenby"/' "$ppd" > "$TRV_CUPSD_ROOT/quenby.ppd"
sed 's/^\*ModelName: .*/*ModelName: "Other Printer"/' "$ppd" > "$TRV_CUPSD_ROOT/other.ppd"
QV_SELECTION_PPD="$TRV_CUPSD_ROOT/quenby.ppd" QV_SELECTION_OTHER_PPD="$TRV_CUPSD_ROOT/other.ppd" \
  CUPS_SERVER=127.0.0.1:631 "$program"
