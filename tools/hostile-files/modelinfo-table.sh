#!/bin/sh
# modelinfo-table.sh FILE PATH: FILE, enciphered with trv-dmfcrypt as the
# model file "Quenby" of a table of its own, then trv-modelinfo asked for
# the value at PATH of that model in that table. The programs come from
# TRV_DMFCRYPT and TRV_MODELINFO.
work=$(mktemp -d) || exit 3
trap 'rm -rf "$work"' EXIT
mkdir "$work/clear" && cp "$1" "$work/clear/Quenby" || exit 3
"$TRV_DMFCRYPT" encode "$work/clear" "$work/tables/Hostile" || exit 3
"$TRV_MODELINFO" --table "Hostile=$work/tables" Quenby "$2" Hostile
