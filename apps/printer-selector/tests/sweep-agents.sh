#!/bin/sh
# The network sweep against snmpd agents on a /22 network (a veth pair in a
# network namespace of this test): three agents answer one device ID (three
# printers), one in the second /24 answers through a relay 30 ms late and
# every other answer 80 ms late, one answers a Latin-1 device ID (read as
# the printer browser reads it) and one an empty device ID (no printer:
# asked once a sweep, never between sweeps). A silenced agent stays listed
# for two re-checks and is lost at the third; the next sweep finds it
# again. The agents' community is the application's "SNMPCommunity"
# setting: without it nothing is found.
#   sweep-agents.sh PROBE
set -eu
probe=$1
relay=${0%/*}/snmp-delay-relay.py
command -v /usr/sbin/snmpd >/dev/null 2>&1 || { echo "SKIP: no snmpd"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "SKIP: no python3"; exit 77; }
# shellcheck source=testsupport/namespace/test-namespace.sh
. "${0%/*}/../../../testsupport/namespace/test-namespace.sh"
enter_test_namespace "$@"

work=$(mktemp -d)
pids=
cleanup() {
  for p in $pids; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; done
  for p in $pids; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

veth_pair tsw0 tsw1 10.79.0.1/22
agent() {  # NAME LISTEN DEVICE-ID
  printf 'rocommunity sesame 10.79.0.0/22\nrocommunity sesame 127.0.0.0/8\noverride .1.3.6.1.4.1.11.2.3.9.1.1.7.0 octet_str "%s"\n' \
    "$3" > "$work/$1.conf"
  snmp_agent "$work/$1.conf" "$2"
  pids="$pids $agent_pid"
}
for host in 2 3 4; do
  ip addr add 10.79.0.$host/32 dev tsw1
  agent snmpd$host 10.79.0.$host "MFG:Maker;MDL:Disc 1;"
  eval "agent$host=$agent_pid"
done
ip addr add 10.79.0.6/32 dev tsw1
agent latin 10.79.0.6 "$(printf 'MFG:Maker;MDL:Disc 1;DES:Imprimante \351;')"
# Behind relays: the far printer and the one that answers an empty text.
ip addr add 10.79.1.30/32 dev tsw1
ip addr add 10.79.0.7/32 dev tsw1
ip addr add 127.0.0.2/8 dev lo
ip addr add 127.0.0.3/8 dev lo
agent far 127.0.0.2 "MFG:Maker;MDL:Disc 1;SN:FAR;"
agent empty 127.0.0.3 ""
python3 "$relay" 10.79.1.30 127.0.0.2:161 30,80 "$work/far.requests" &
pids="$pids $!"
python3 "$relay" 10.79.0.7 127.0.0.3:161 0 "$work/empty.requests" &
pids="$pids $!"
mkdir -p "$work/empty-config"
snmp_community_setting "$work/config" printerselector_sweep_probe sesame
# The agents are up once each has logged its start.
i=0
until [ "$(cat "$work"/*.log 2>/dev/null | grep -c 'NET-SNMP version')" = 6 ]; do
  i=$((i + 1))
  [ $i -lt 100 ] || { echo "FAIL: the agents do not start"; cat "$work"/*.log "$work"/*.err; exit 1; }
  sleep 0.1
done

fail=0
check() {  # what got expected
  if [ "$2" = "$3" ]; then echo "ok   $1"; else printf 'FAIL %s:\n--- got\n%s\n--- expected\n%s\n' "$1" "$2" "$3"; fail=1; fi
}
sorted_steps() {
  buffer=
  while IFS= read -r line; do
    case $line in
    local*) ;;
    sweep | recheck | hosts*)
      printf '%s' "$buffer" | LC_ALL=C sort
      buffer=
      echo "$line"
      ;;
    *) buffer="$buffer$line
" ;;
    esac
  done
  printf '%s' "$buffer" | LC_ALL=C sort
}
# The questions of one step come in any order: each step's lines sorted.
fast="pace:1000 atonce:256"
got=$(XDG_CONFIG_HOME=$work/empty-config "$probe" $fast hosts sweep | sorted_steps)
check "a /22 network, and without the community setting nothing answers" "$got" "hosts 1021
sweep"
: > "$work/empty.requests"
got=$(XDG_CONFIG_HOME=$work/config "$probe" $fast sweep recheck recheck recheck recheck stop:$agent3 recheck recheck \
  recheck cont:$agent3 sweep | sorted_steps)
check "every address a printer; late answers kept; silent, then lost at the third re-check; found again" "$got" "sweep
found 10.79.0.2 MFG:Maker;MDL:Disc 1;
found 10.79.0.3 MFG:Maker;MDL:Disc 1;
found 10.79.0.4 MFG:Maker;MDL:Disc 1;
found 10.79.0.6 MFG:Maker;MDL:Disc 1;DES:Imprimante È;
found 10.79.1.30 MFG:Maker;MDL:Disc 1;SN:FAR;
recheck
recheck
recheck
recheck
recheck
recheck
recheck
lost 10.79.0.3 MFG:Maker;MDL:Disc 1;
sweep
found 10.79.0.3 MFG:Maker;MDL:Disc 1;"
check "the host of an empty device ID asked once a sweep" "$(wc -l < "$work/empty.requests" | tr -d ' ')" 2
exit $fail
