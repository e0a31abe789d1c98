#!/bin/sh
# Bonjour resolution against a private avahi-daemon: a mount and network
# namespace of this test, a veth pair with an address (the daemon ignores
# loopback), a private system bus, and a printer service published on it.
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
avahi_publish "$work/publish.log" -s "Disc Printer" _pdl-datastream._tcp 9100 ||
  { echo "FAIL: the service was not published"; cat "$work"/*.log; exit 1; }
shift
BONJOUR_SERVICE="Disc Printer" BONJOUR_ADDRESS=10.79.0.1 "$program" "$@"
