#!/bin/sh
# The CUPS print-queue view against a private scheduler on 127.0.0.1:631
# (the view's fixed address), inside a mount and network namespace of this
# test: the scheduler's configuration folder is mounted over /etc/cups, where
# the view reads the queues' PPD files, and a backend of each scheme is in
# its ServerBin (the scheduler refuses a device URI whose backend it lacks).
#   cups-view.sh PROGRAM PRIVATE-CUPSD TESTS-FOLDER
set -eu
program=$1
cupsd_helper=$2
tests=$3
[ -d /etc/cups ] || { echo "SKIP: no /etc/cups to mount over"; exit 77; }
. "${cupsd_helper%/*}/../namespace/test-namespace.sh"
enter_test_namespace --mount "$@"
if [ "$TRV_TEST_NAMESPACE" = namespace ]; then
  namespace_cupsd vendrixq "$cupsd_helper" "$tests/brannock-test-filter" "$tests/vendrix.ppd" "$@"
  # The scheduler is gone: every answer is empty.
  BRANNOCK_EXPECT=stopped CUPS_SERVER=127.0.0.1:631 "$program"
  exit $?
fi

# Inside the helper, with the scheduler up.
mount --bind "$TRV_CUPSD_ROOT/etc" /etc/cups
stub_backends usb socket
lpadmin -p usbq -E -v 'usb://Maker/Some%20Model?serial=ABC123' -D 'Desk printer' -P "$tests/plain.ppd"
lpadmin -p usbshort -E -v 'usb://Maker/Short?serial' -P "$tests/plain.ppd"
lpadmin -p sockq -E -v 'socket://192.0.2.7:9100' -P "$tests/plain.ppd"
grep -c '^\*%XML:' /etc/cups/ppd/vendrixq.ppd > /dev/null || { echo "FAIL: the scheduler dropped the *%XML: lines"; exit 1; }
BRANNOCK_EXPECT=running "$program"
