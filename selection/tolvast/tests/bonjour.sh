#!/bin/sh
# Bonjour resolution against a private avahi-daemon: a mount and network
# namespace of this test, a veth pair with an address (the daemon ignores
# loopback), a private system bus, and printer services published on it:
# "Disc Printer", and two more whose names hold brackets and letters beyond
# ASCII, as real printers name themselves (BONJOUR_MORE, "|" between them).
#   bonjour.sh PROGRAM [ARGUMENT...]
set -eu
program=$1
for tool in dbus-daemon avahi-daemon avahi-publish; do
  command -v $tool >/dev/null 2>&1 || { echo "SKIP: no $tool"; exit 77; }
done
. "${0%/*}/../../../testsupport/namespace/test-namespace.sh"
enter_test_namespace --mount "$@"

work=$(mktemp -d)
# Every helper runs as a child of this shell (none forks away), so each one
# is stopped and reaped here.
cleanup() {
  set +e
  for pid in $namespace_pids; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

veth_pair tbsel0 tbsel1 10.79.0.1/24
start_avahi "$work" tbsel0
more="Plain Disc [A1B2]|Imprimante Été"
avahi_publish "$work/publish.log" -s "Disc Printer" _pdl-datastream._tcp 9100 &&
  avahi_publish "$work/publish-plain.log" -s "Plain Disc [A1B2]" _pdl-datastream._tcp 9100 &&
  avahi_publish "$work/publish-accented.log" -s "Imprimante Été" _pdl-datastream._tcp 9100 ||
  { echo "FAIL: the services were not published"; cat "$work"/*.log; exit 1; }
shift
BONJOUR_SERVICE="Disc Printer" BONJOUR_MORE=$more BONJOUR_ADDRESS=10.79.0.1 "$program" "$@"
