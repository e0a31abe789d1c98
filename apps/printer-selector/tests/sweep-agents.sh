#!/bin/sh
# The network sweep against snmpd agents on a veth pair in a network
# namespace of this test: two agents answer one device ID (reported once),
# a third its own; the third falls silent (lost in the next pass) and
# answers again (found again). The agents' community is the application's
# "SNMPCommunity" setting: without it nothing is found.
#   sweep-agents.sh PROBE
set -eu
probe=$1
command -v /usr/sbin/snmpd >/dev/null 2>&1 || { echo "SKIP: no snmpd"; exit 77; }
# shellcheck source=testsupport/namespace/test-namespace.sh
. "${0%/*}/../../../testsupport/namespace/test-namespace.sh"
enter_test_namespace "$@"

work=$(mktemp -d)
agents=
cleanup() {
  for p in $agents; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; done
  for p in $agents; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

veth_pair tsw0 tsw1 10.79.0.1/24
for host in 2 3 4; do
  ip addr add 10.79.0.$host/32 dev tsw1
  id="MFG:Maker;MDL:Disc 1;SN:A;"
  [ $host = 4 ] && id="MFG:Maker;MDL:Disc 1;SN:B;"
  cat > "$work/snmpd$host.conf" <<CONF
rocommunity sesame 10.79.0.0/24
override .1.3.6.1.4.1.11.2.3.9.1.1.7.0 octet_str "$id"
CONF
  snmp_agent "$work/snmpd$host.conf" "10.79.0.$host"
  agents="$agents $agent_pid"
  eval "agent$host=$agent_pid"
done
mkdir -p "$work/empty"
snmp_community_setting "$work/config" printerselector_sweep_probe sesame
# The agents are up once each has logged its start.
i=0
until [ "$(cat "$work"/snmpd*.log 2>/dev/null | grep -c 'NET-SNMP version')" = 3 ]; do
  i=$((i + 1))
  [ $i -lt 100 ] || { echo "FAIL: the agents do not start"; cat "$work"/snmpd*.log "$work"/snmpd*.err; exit 1; }
  sleep 0.1
done

fail=0
check() {  # what got expected
  if [ "$2" = "$3" ]; then echo "ok   $1"; else printf 'FAIL %s:\n--- got\n%s\n--- expected\n%s\n' "$1" "$2" "$3"; fail=1; fi
}
got=$(XDG_CONFIG_HOME=$work/empty "$probe" pass | grep -v "^local")
check "without the community setting nothing answers" "$got" "pass"
# The sweep asks one address after the other, each for a second: on a busy
# machine the first agent of the shared device ID can answer late, and the
# second is then the one found. Either is right; only one may be.
got=$(XDG_CONFIG_HOME=$work/config "$probe" pass stop:$agent4 pass cont:$agent4 pass | grep -v "^local" |
  sed 's/^found 10\.79\.0\.[23] \(MFG:Maker;MDL:Disc 1;SN:A;\)$/found 10.79.0.2-or-3 \1/')
check "found, silent then lost, found again; one device ID reported once" "$got" "pass
found 10.79.0.2-or-3 MFG:Maker;MDL:Disc 1;SN:A;
found 10.79.0.4 MFG:Maker;MDL:Disc 1;SN:B;
pass
lost 10.79.0.4 MFG:Maker;MDL:Disc 1;SN:B;
pass
found 10.79.0.4 MFG:Maker;MDL:Disc 1;SN:B;"
exit $fail
