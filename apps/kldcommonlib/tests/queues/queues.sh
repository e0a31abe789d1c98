#!/bin/sh
# The print-queue look-ups and the launch event's listener against a private
# scheduler on 127.0.0.1:631, in a network namespace of this test; a backend
# of each scheme is in its ServerBin (the scheduler refuses a device URI
# whose backend it lacks).
#   queues.sh PROGRAM PRIVATE-CUPSD TESTS-FOLDER
set -eu
program=$1
cupsd_helper=$2
tests=$3
. "${cupsd_helper%/*}/../namespace/test-namespace.sh"
enter_scheduler_namespace zzhelper "$cupsd_helper" "$tests/queues.sh" "$tests/plain.ppd" "$@"

stub_backends usb socket
lpadmin -p disc -E -v 'socket://192.0.2.7' -D 'Disc Printer' -P "$tests/plain.ppd"
lpadmin -p disc2 -E -v 'socket://192.0.2.7' -P "$tests/plain.ppd"
lpadmin -p usbdisc -E -v 'usb://Varnholt/Quenby%20600?serial=A1' -D 'USB Disc' -P "$tests/plain.ppd"
lpadmin -p nulldisc -E -v 'file:///dev/null' -P "$tests/wsitem.ppd"
CUPS_SERVER=127.0.0.1:631 "$program"
