#!/bin/sh
# The print system's printers against a private scheduler on 127.0.0.1:631,
# in a network namespace of this test; a USB queue with a description and a
# queue without one beside the helper's own.
#   print-system.sh PROGRAM PRIVATE-CUPSD PPD
set -eu
program=$1
cupsd_helper=$2
ppd=$3
. "${cupsd_helper%/*}/../namespace/test-namespace.sh"
enter_scheduler_namespace zzhelper "$cupsd_helper" /bin/true "$ppd" "$@"

stub_backends usb
lpadmin -p discusb -E -v 'usb://Varnholt/Quenby?serial=DEMO1' -D 'Disc printer (USB)' -P "$ppd"
lpadmin -p plain -E -v 'usb://Varnholt/Quenby?serial=DEMO2' -D '' -P "$ppd"
CUPS_SERVER=127.0.0.1:631 QT_QPA_PLATFORM=offscreen "$program" --gtest_filter=PrintSystemTest.*
