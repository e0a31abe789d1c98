#!/bin/sh
# Bonjour resolution against a private avahi-daemon: a mount and network
# namespace of this test, a veth pair with an address (the daemon ignores
# loopback), a private system bus, and a printer service published on it.
#   bonjour.sh PROGRAM [ARGUMENT...]
set -eu
program=$1
if [ -z "${BONJOUR_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root"; exit 77; }
  for tool in dbus-daemon avahi-daemon avahi-publish; do
    command -v $tool >/dev/null 2>&1 || { echo "SKIP: no $tool"; exit 77; }
  done
  unshare -m -n true 2>/dev/null || { echo "SKIP: no namespaces"; exit 77; }
  BONJOUR_INSIDE=1 exec unshare -m -n --propagation private sh "$0" "$@"
fi

work=$(mktemp -d)
bus= daemon= publisher=
# Every helper runs as a child of this shell (none forks away), so each one
# is stopped and reaped here.
cleanup() {
  set +e
  for pid in $publisher $daemon $bus; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

ip link set lo up
ip link add tbsel0 type veth peer name tbsel1
ip addr add 10.79.0.1/24 dev tbsel0
ip link set tbsel0 up
ip link set tbsel1 up
mkdir -p /run/dbus /run/avahi-daemon
mount -t tmpfs none /run/dbus
mount -t tmpfs none /run/avahi-daemon
cat > "$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
cat > "$work/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=tbsel0
enable-dbus=yes
CONF
dbus-daemon --nofork --config-file="$work/bus.conf" &
bus=$!
for _ in $(seq 50); do
  [ -S /run/dbus/system_bus_socket ] && break
  sleep 0.1
done
avahi-daemon --no-drop-root --no-chroot -f "$work/avahi.conf" > "$work/avahi.log" 2>&1 &
daemon=$!
for _ in $(seq 100); do
  avahi-daemon --check 2>/dev/null && break
  sleep 0.1
done
avahi-publish -s "Disc Printer" _pdl-datastream._tcp 9100 > "$work/publish.log" 2>&1 &
publisher=$!
for _ in $(seq 100); do
  grep -q Established "$work/publish.log" && break
  sleep 0.1
done
grep -q Established "$work/publish.log" || { echo "FAIL: the service was not published"; cat "$work"/*.log; exit 1; }
shift
BONJOUR_SERVICE="Disc Printer" BONJOUR_ADDRESS=10.79.0.1 "$program" "$@"
