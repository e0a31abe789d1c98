#!/bin/sh
# The selection framework's SNMP queries against snmpd: the agent listens on
# the address of one end of a veth pair, inside a network namespace of this
# test, so it answers that interface's real index and MAC address.
#   snmp-agent.sh PROBE
set -eu
probe=$1
command -v /usr/sbin/snmpd >/dev/null 2>&1 || { echo "SKIP: no snmpd"; exit 77; }
# shellcheck source=testsupport/namespace/test-namespace.sh
. "${0%/*}/../../../testsupport/namespace/test-namespace.sh"
enter_test_namespace "$@"

work=$(mktemp -d)
agent=
cleanup() {
  [ -n "$agent" ] && kill "$agent" 2>/dev/null && wait "$agent" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

veth_pair tsel0 tsel1 10.77.0.1/24
cat > "$work/snmpd.conf" <<CONF
rocommunity sesame 10.77.0.0/24
sysName DiscPrinter
override .1.3.6.1.4.1.11.2.3.9.1.1.7.0 octet_str "MFG:Maker;MDL:Disc 1;CMD:PCL;"
CONF
snmp_agent "$work/snmpd.conf" 10.77.0.1
agent=$agent_pid

fail=0
expect() {  # what got expected
  if [ "$2" = "$3" ]; then echo "ok   $1: $2"; else echo "FAIL $1: got '$2', expected '$3'"; fail=1; fi
}
# The community is the application's setting (its preferences file).
snmp_community_setting "$work/config" tolvast_snmp_probe sesame
export XDG_CONFIG_HOME="$work/config"
# The agent is up once it answers its name.
i=0
while [ "$("$probe" get 10.77.0.1 1.3.6.1.2.1.1.5.0 20)" != DiscPrinter ]; do
  i=$((i + 1))
  [ $i -lt 50 ] || { echo "FAIL: snmpd does not answer"; cat "$work/snmpd.log"; exit 1; }
  sleep 0.1
done

# The veth end's index and MAC as `ip -o link` prints them, in the params form.
link_params "$(ip -o link show tsel0)"
index=$link_index mac=$link_mac want_params=$link_params

expect "system name" "$("$probe" get 10.77.0.1 1.3.6.1.2.1.1.5.0 100)" DiscPrinter
expect "device ID" "$("$probe" get 10.77.0.1 1.3.6.1.4.1.11.2.3.9.1.1.7.0 100)" "MFG:Maker;MDL:Disc 1;CMD:PCL;"
expect "interface index (integer in decimal)" "$("$probe" get 10.77.0.1 1.3.6.1.2.1.4.20.1.2.10.77.0.1 100)" "$index"
expect "MAC bytes" "$("$probe" data 10.77.0.1 .1.3.6.1.2.1.2.2.1.6.$index 100)" "$(echo "$mac" | tr -d :)"
expect "integer is not data" "$("$probe" data 10.77.0.1 1.3.6.1.2.1.4.20.1.2.10.77.0.1 100)" "(nil)"
expect "unknown object" "$("$probe" get 10.77.0.1 1.3.6.1.2.1.1.99.0 100)" "(nil)"
expect "params" "$("$probe" params 10.77.0.1)" "$want_params"
expect "TCP string" "$("$probe" tcp 10.77.0.1)" "TCP;MDL:M;Display Name:M;IP:10.77.0.1;Name:Desk;Params:$want_params;"
expect "ZCF string" "$("$probe" zcf 10.77.0.1)" \
  "ZCF;MDL:M;Display Name:M;IP:10.77.0.1;Name:DiscPrinter;Params:$want_params;ZCFName:Svc;Dmn:local.;"
expect "device-ID address" "$("$probe" devid 10.77.0.1 'MFG:Maker;MODEL:M 1;CMD:PCL;')" "model=M 1 name=DiscPrinter"
expect "device ID without ;" "$("$probe" devid 10.77.0.9 'MDL:M 2')" "model=M 2 name=M 2"
expect "device ID without model" "$("$probe" devid 10.77.0.9 'MFG:x;')" "model= name=(unset)"
# The wrong community gets no answer; neither does a silent host, within
# the two tries of its time-outs.
expect "wrong community" "$(SNMP_COMMUNITY=public "$probe" get 10.77.0.1 1.3.6.1.2.1.1.5.0 10)" "(nil)"
start=$(date +%s%N)
expect "silent host params" "$("$probe" params 10.77.0.9)" ""
ms=$(( ($(date +%s%N) - start) / 1000000 ))
if [ "$ms" -gt 6000 ]; then echo "FAIL silent host took $ms ms (two queries of 2 x 1 s)"; fail=1; fi
exit $fail
