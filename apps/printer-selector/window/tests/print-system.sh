#!/bin/sh
# The print system's printers against a private scheduler on 127.0.0.1:631,
# in a network namespace of this test; a USB queue with a description and a
# queue without one beside the helper's own.
#   print-system.sh PROGRAM PRIVATE-CUPSD PPD
set -eu
program=$1
cupsd_helper=$2
ppd=$3
if [ -z "${SELECTOR_PRINT_SYSTEM_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root"; exit 77; }
  unshare -n true 2>/dev/null || { echo "SKIP: no namespaces"; exit 77; }
  SELECTOR_PRINT_SYSTEM_INSIDE=1 exec unshare -n sh "$0" "$@"
fi
if [ "${SELECTOR_PRINT_SYSTEM_INSIDE}" = 1 ]; then
  ip link set lo up
  SELECTOR_PRINT_SYSTEM_INSIDE=2 exec bash "$cupsd_helper" --port 631 --queue zzhelper \
    --filter /bin/true --ppd "$ppd" -- sh "$0" "$@"
fi

printf '#!/bin/sh\nexit 0\n' > "$TRV_CUPSD_ROOT/lib/backend/usb"
chmod 0755 "$TRV_CUPSD_ROOT/lib/backend/usb"
lpadmin -p discusb -E -v 'usb://Varnholt/Quenby?serial=DEMO1' -D 'Disc printer (USB)' -P "$ppd"
lpadmin -p plain -E -v 'usb://Varnholt/Quenby?serial=DEMO2' -D '' -P "$ppd"
CUPS_SERVER=127.0.0.1:631 QT_QPA_PLATFORM=offscreen "$program" --gtest_filter=PrintSystemTest.*
