#!/bin/sh
# The network plug-in against a printer in another network namespace: the
# browser in this test's namespace, snmpd and an SLP responder in a second
# one, joined by a veth pair with a multicast route on each side.
#   wendrel-browse.sh PROGRAM
set -eu
program=$1
if [ -z "${WENDREL_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root"; exit 77; }
  command -v /usr/sbin/snmpd >/dev/null 2>&1 || { echo "SKIP: no snmpd"; exit 77; }
  unshare -n true 2>/dev/null || { echo "SKIP: no network namespace"; exit 77; }
  WENDREL_INSIDE=1 exec unshare -n sh "$0" "$@"
fi
# shellcheck source=testsupport/namespace/test-namespace.sh
. "${0%/*}/../../../testsupport/namespace/test-namespace.sh"

work=$(mktemp -d)
printer_ns= agent= responder= browser=
cleanup() {
  for p in $browser $responder $agent $printer_ns; do kill "$p" 2>/dev/null || true; done
  for p in $browser $responder $agent $printer_ns; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
in_printer() { nsenter -t "$printer_ns" -n "$@"; }

# The printer's namespace lives as long as this process. Background jobs
# are started directly (not through a function), so that $! is the program.
unshare -n sleep 1000 &
printer_ns=$!
sleep 0.2
ip link set lo up
ip link add wbr0 type veth peer name wbr1 netns "$printer_ns"
ip addr add 10.78.0.1/24 dev wbr0
ip link set wbr0 up
ip route add 224.0.0.0/4 dev wbr0
in_printer ip link set lo up
in_printer ip addr add 10.78.0.2/24 dev wbr1
in_printer ip link set wbr1 up
in_printer ip route add 224.0.0.0/4 dev wbr1

# The SNMP community is not "public": the browser's process has it as its
# setting (its preferences file), and a request with "public" gets no answer.
cat > "$work/snmpd.conf" <<CONF
rwcommunity sesame 10.78.0.0/24
sysName DiscPrinter
override .1.3.6.1.4.1.11.2.3.9.1.1.7.0 octet_str "MFG:QV;MDL:Disc Printer;CMD:PCL;"
CONF
nsenter -t "$printer_ns" -n "$program" --responder 10.78.0.2 "$work/requests" &
responder=$!

# The printer's interface index and MAC, as `ip -o link` prints them there.
link_params "$(in_printer ip -o link show wbr1)"
mac=$link_mac params=$link_params
# The browse starts before the printer's agent: a host whose agent did not
# answer yet (its first lookup has given up by the time it starts) is
# asked again in the same browse, and found there.
snmp_community_setting "$work/config" "$(basename "$program")" sesame
XDG_CONFIG_HOME="$work/config" WENDREL_EXPECT_URI="wendrel://10.78.0.2:Disc%20Printer/$params" \
  WENDREL_SYSNAME=DiscPrinter WENDREL_REQUESTS="$work/requests" WENDREL_PARAMS="$params" \
  WENDREL_MAC="$(echo "$mac" | tr : .)" "$program" &
browser=$!
sleep 8
snmp_agent "$work/snmpd.conf" 10.78.0.2 nsenter -t "$printer_ns" -n
agent=$agent_pid
wait "$browser"
