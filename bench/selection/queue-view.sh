#!/bin/sh
# The print-queue view's benchmark beside a private scheduler on
# 127.0.0.1:631 (the view's fixed address) serving 50 queues: 20 usb, 20
# socket and 10 file: queues whose PPD carries an address list. Runs in a
# mount and network namespace of its own, the scheduler's configuration
# mounted over /etc/cups, then runs PROGRAM (with QUEUE_VIEW_BENCH_INSIDE=1)
# and stops the scheduler. Needs root.
#   queue-view.sh PROGRAM [ARG ...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
tests=$source_dir/selection/brannock/tests
if [ -z "${QUEUE_VIEW_STAGE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "queue-view: needs root" >&2; exit 2; }
  [ -d /etc/cups ] || { echo "queue-view: no /etc/cups to mount over" >&2; exit 2; }
  QUEUE_VIEW_STAGE=1 exec unshare -m -n --propagation private sh "$0" "$@"
fi
if [ "$QUEUE_VIEW_STAGE" = 1 ]; then
  ip link set lo up
  QUEUE_VIEW_STAGE=2 exec bash "$source_dir/testsupport/cupsd/private-cupsd.sh" --port 631 --queue vendrix00 \
    --filter "$tests/brannock-test-filter" --ppd "$tests/vendrix.ppd" -- sh "$0" "$@"
fi

mount --bind "$TRV_CUPSD_ROOT/etc" /etc/cups
for scheme in usb socket; do
  printf '#!/bin/sh\nexit 0\n' > "$TRV_CUPSD_ROOT/lib/backend/$scheme"
  chmod 0755 "$TRV_CUPSD_ROOT/lib/backend/$scheme"
done
i=1
while [ $i -le 20 ]; do
  n=$(printf %02d $i)
  lpadmin -p "usb$n" -E -v "usb://Maker/Model%20$n?serial=SN$n" -D "USB printer $n" -P "$tests/plain.ppd" 2>/dev/null
  lpadmin -p "socket$n" -E -v "socket://192.0.2.$i:9100" -D "Network printer $n" -P "$tests/plain.ppd" 2>/dev/null
  [ $i -ge 10 ] || lpadmin -p "vendrix$n" -E -v "file:///dev/null" -P "$tests/vendrix.ppd" 2>/dev/null
  i=$((i + 1))
done
[ "$(lpstat -p | grep -c '^printer ')" -eq 50 ] || { echo "queue-view: the scheduler lists $(lpstat -p | grep -c '^printer ') queues, not 50" >&2; exit 1; }
shift_program=$1
shift
QUEUE_VIEW_BENCH_INSIDE=1 "$shift_program" "$@"
