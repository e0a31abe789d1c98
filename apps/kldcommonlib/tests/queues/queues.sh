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
if [ -z "${KLD_QUEUES_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root"; exit 77; }
  unshare -n true 2>/dev/null || { echo "SKIP: no namespaces"; exit 77; }
  KLD_QUEUES_INSIDE=1 exec unshare -n sh "$0" "$@"
fi
if [ "${KLD_QUEUES_INSIDE}" = 1 ]; then
  ip link set lo up
  KLD_QUEUES_INSIDE=2 exec bash "$cupsd_helper" --port 631 --queue zzhelper \
    --filter "$tests/queues.sh" --ppd "$tests/plain.ppd" -- sh "$0" "$@"
fi

for scheme in usb socket; do
  printf '#!/bin/sh\nexit 0\n' > "$TRV_CUPSD_ROOT/lib/backend/$scheme"
  chmod 0755 "$TRV_CUPSD_ROOT/lib/backend/$scheme"
done
lpadmin -p disc -E -v 'socket://192.0.2.7' -D 'Disc Printer' -P "$tests/plain.ppd"
lpadmin -p disc2 -E -v 'socket://192.0.2.7' -P "$tests/plain.ppd"
lpadmin -p usbdisc -E -v 'usb://Varnholt/Quenby%20600?serial=A1' -D 'USB Disc' -P "$tests/plain.ppd"
lpadmin -p nulldisc -E -v 'file:///dev/null' -P "$tests/wsitem.ppd"
CUPS_SERVER=127.0.0.1:631 "$program"
