# shellcheck shell=sh
# Helpers of the tests (and demonstrations) that run in a network namespace
# of their own: a private scheduler on 127.0.0.1:631 (the fixed address of
# the print-queue clients under test), veth pairs, a private system bus
# (with avahi-daemon). Sourced, by sh or bash:
#   . "$tree/testsupport/namespace/test-namespace.sh"
# Programs started here are children of the calling shell: the caller stops
# and reaps them, their ids in namespace_pids (the last started first).
namespace_pids=

# enter_test_namespace [--mount] ARG...: called with the script's own
# arguments. As started, the script is skipped (exit 77) without root or
# namespaces, else it runs again in a network namespace of its own (and a
# mount namespace with --mount, private propagation), where this call
# brings the loopback up and returns. TRV_TEST_NAMESPACE says where the
# script runs: "namespace" there, "scheduler" inside namespace_cupsd.
enter_test_namespace() {
  namespace_unshare=-n
  if [ "${1:-}" = --mount ]; then
    namespace_unshare="-m -n --propagation private"
    shift
  fi
  case "${TRV_TEST_NAMESPACE:-}" in
  "")
    [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root"; exit 77; }
    # shellcheck disable=SC2086 # the options, split on purpose
    unshare $namespace_unshare true 2>/dev/null || { echo "SKIP: no namespaces"; exit 77; }
    # shellcheck disable=SC2086
    TRV_TEST_NAMESPACE=namespace exec unshare $namespace_unshare sh "$0" "$@"
    ;;
  namespace) ip link set lo up ;;
  esac
}

# namespace_cupsd QUEUE PRIVATE-CUPSD FILTER PPD ARG...: in the namespace,
# runs the script again (with its arguments ARG...) inside PRIVATE-CUPSD
# (testsupport/cupsd/private-cupsd.sh) serving 127.0.0.1:631 with its own
# queue QUEUE of FILTER and PPD; returns when that run ends, with its status.
namespace_cupsd() {
  namespace_queue=$1 namespace_cupsd_helper=$2 namespace_filter=$3 namespace_ppd=$4
  shift 4
  TRV_TEST_NAMESPACE=scheduler bash "$namespace_cupsd_helper" --port 631 --queue "$namespace_queue" \
    --filter "$namespace_filter" --ppd "$namespace_ppd" -- sh "$0" "$@"
}

# enter_scheduler_namespace QUEUE PRIVATE-CUPSD FILTER PPD ARG...: called
# with the script's own arguments ARG...: enter_test_namespace, then in the
# namespace namespace_cupsd with these, ending with the status of its run.
# Returns only inside the scheduler.
enter_scheduler_namespace() {
  scheduler_queue=$1 scheduler_helper=$2 scheduler_filter=$3 scheduler_ppd=$4
  shift 4
  enter_test_namespace "$@"
  if [ "$TRV_TEST_NAMESPACE" = namespace ]; then
    namespace_cupsd "$scheduler_queue" "$scheduler_helper" "$scheduler_filter" "$scheduler_ppd" "$@"
    exit
  fi
}

# stub_backends SCHEME...: inside the private scheduler, a backend of each
# scheme that takes every job (the scheduler refuses a device URI whose
# backend it lacks).
stub_backends() {
  for scheme in "$@"; do
    printf '#!/bin/sh\nexit 0\n' > "$TRV_CUPSD_ROOT/lib/backend/$scheme"
    chmod 0755 "$TRV_CUPSD_ROOT/lib/backend/$scheme"
  done
}

# veth_pair NAME0 NAME1 ADDRESS/PREFIX: a veth pair, both ends up, the
# address on NAME0.
veth_pair() {
  ip link add "$1" type veth peer name "$2"
  ip addr add "$3" dev "$1"
  ip link set "$1" up
  ip link set "$2" up
}

# snmp_agent CONF ADDRESS [COMMAND...]: snmpd with the configuration file
# CONF (named NAME.conf) answering on udp ADDRESS:161, its log, pid file and
# errors beside it (NAME.log, NAME.pid, NAME.err); COMMAND (nsenter ...)
# runs it elsewhere. In the background: its id in agent_pid.
snmp_agent() {
  snmp_conf=$1
  snmp_address=$2
  shift 2
  "$@" /usr/sbin/snmpd -f -Lf "${snmp_conf%.conf}.log" -C -c "$snmp_conf" -p "${snmp_conf%.conf}.pid" \
    "udp:$snmp_address:161" 2>"${snmp_conf%.conf}.err" &
  # shellcheck disable=SC2034 # the caller's
  agent_pid=$!
}

# link_params LINE: from LINE, an interface's line of `ip -o link show`,
# sets link_index (its index), link_mac (its MAC address as ip prints it)
# and link_params (the printer's params form: the index, ":", then the
# MAC's bytes in hex without leading zeros, joined by ".").
link_params() {
  link_index=${1%%:*}
  link_mac=$(echo "$1" | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
  link_params="$link_index:"
  link_separator=
  for byte in $(echo "$link_mac" | tr : ' '); do
    link_params="$link_params$link_separator$(printf %x "0x$byte")"
    link_separator=.
  done
}

# snmp_community_setting FOLDER PROGRAM COMMUNITY: the preferences file
# (in the XDG configuration folder FOLDER) that gives PROGRAM its SNMP
# community.
snmp_community_setting() {
  mkdir -p "$1"
  cat > "$1/$2.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>SNMPCommunity</key><string>$3</string></dict></plist>
PLIST
}

# start_system_bus WORK: in a mount namespace, a private system bus on
# which anyone may own names, send and receive; its configuration in the
# folder WORK. Returns once it listens.
start_system_bus() {
  mkdir -p /run/dbus
  mount -t tmpfs -o mode=0755 none /run/dbus
  cat > "$1/bus.conf" <<'CONF'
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
  dbus-daemon --nofork --nopidfile --config-file="$1/bus.conf" &
  namespace_pids="$! $namespace_pids"
  for _ in $(seq 100); do
    [ -S /run/dbus/system_bus_socket ] && break
    sleep 0.1
  done
}

# start_avahi WORK INTERFACE: in a mount namespace, a private system bus
# and avahi-daemon on INTERFACE, their files in the folder WORK; returns
# once the daemon answers.
start_avahi() {
  start_system_bus "$1"
  mkdir -p /run/avahi-daemon
  mount -t tmpfs none /run/avahi-daemon
  printf '[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=%s\nenable-dbus=yes\n' "$2" > "$1/avahi.conf"
  avahi-daemon --no-drop-root --no-chroot -f "$1/avahi.conf" > "$1/avahi.log" 2>&1 &
  namespace_pids="$! $namespace_pids"
  for _ in $(seq 100); do
    avahi-daemon --check 2>/dev/null && break
    sleep 0.1
  done
}

# avahi_publish LOG ARG...: avahi-publish ARG..., its output in LOG;
# returns once it says the entry is established, else fails.
avahi_publish() {
  publish_log=$1
  shift
  avahi-publish "$@" > "$publish_log" 2>&1 &
  namespace_pids="$! $namespace_pids"
  for _ in $(seq 100); do
    grep -q Established "$publish_log" && return 0
    sleep 0.1
  done
  return 1
}
