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
. "${cupsd_helper%/*}/../namespace/test-namespace.sh"
enter_scheduler_namespace zzhelper "$cupsd_helper" "$0" "$ppd" "$@"

stub_backends socket
# The disc printer's PPD and one of a model no configuration serves.
sed 's/^\*ModelName: .*/*ModelName: "Varnholt Quenby"/' "$ppd" > "$TRV_CUPSD_ROOT/quenby.ppd"
sed 's/^\*ModelName: .*/*ModelName: "Other Printer"/' "$ppd" > "$TRV_CUPSD_ROOT/other.ppd"
QV_SELECTION_PPD="$TRV_CUPSD_ROOT/quenby.ppd" QV_SELECTION_OTHER_PPD="$TRV_CUPSD_ROOT/other.ppd" \
  CUPS_SERVER=127.0.0.1:631 "$program"
