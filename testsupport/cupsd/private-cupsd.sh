#!/usr/bin/env bash
# A private CUPS scheduler for tests: runs a command while a cupsd of its own
# serves one queue on 127.0.0.1:8631, then always stops that cupsd and
# removes everything it made. The system's scheduler is never touched.
#
#   private-cupsd.sh --filter PROGRAM [--filter PROGRAM ...] --ppd FILE
#                    [--queue NAME] [--port PORT] [--env NAME=VALUE ...]
#                    -- COMMAND [ARG ...]
#
# Each --filter program is copied, owned by root with mode 0755, into the
# private ServerBin's filter folder (cupsd refuses programs that are not);
# the system's pdftoraster, pdftopdf and cups-exec are linked in. The queue (default
# "trvtest") has a file: device and the given PPD, whose *cupsFilter names
# one of the filters. Each --env sets a variable in the environment the
# scheduler gives filters and backends; a value that names a file is a copy
# of that file in the scheduler's own folder, readable by all, so that the
# filters (run as lp) read it wherever the checkout is (a private home
# folder too). Everything lives under one temporary folder.
#
# COMMAND runs with these variables set:
#   CUPS_SERVER=127.0.0.1:PORT   for lp, lpstat, cancel, lpadmin
#   TRV_CUPSD_URI                ipp://127.0.0.1:PORT/printers/QUEUE
#   TRV_CUPSD_QUEUE              the queue name
#   TRV_CUPSD_ROOT               the temporary folder
#   TRV_CUPSD_ERROR_LOG          the scheduler's error_log (LogLevel debug)
#   TRV_CUPSD_DEVICE             the file the queue's device writes
# The exit status is COMMAND's (or non-zero when the scheduler cannot start).
# Needs root (cupsd drops to User lp for filters). Everything the scheduler
# writes is in its own temporary folder, so tests on different ports run in
# parallel (cmake/TRVTargets.cmake gives each test its port).
set -euo pipefail

filters=()
envs=()
ppd=""
queue=trvtest
port=8631
while [ $# -gt 0 ]; do
  case "$1" in
    --filter) filters+=("$2"); shift 2 ;;
    --ppd) ppd=$2; shift 2 ;;
    --queue) queue=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "private-cupsd: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$ppd" ] || [ ${#filters[@]} -eq 0 ] || [ $# -eq 0 ]; then
  echo "usage: private-cupsd.sh --filter PROGRAM --ppd FILE [--queue NAME] [--port PORT] -- COMMAND" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "private-cupsd: needs root" >&2
  exit 2
fi
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
system_filters=/usr/lib/cups

root=$(mktemp -d /tmp/trv-cupsd.XXXXXX)
chmod 0755 "$root"
cupsd_pid=""

stop() {
  local rc=$?
  if [ -n "$cupsd_pid" ] && kill -0 "$cupsd_pid" 2>/dev/null; then
    kill -TERM "$cupsd_pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$cupsd_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  if [ -n "${TRV_CUPSD_KEEP:-}" ]; then
    echo "private-cupsd: kept $root" >&2
  else
    rm -rf "$root"
  fi
  exit "$rc"
}
trap stop EXIT
trap 'exit 130' INT TERM

mkdir -p "$root"/{etc/ppd,lib/filter,lib/backend,lib/daemon,cache,state,spool/tmp,log,out,bin,env}
# The tests' probes start python3 many times: the interpreter that python3
# names here is found once and linked first on PATH, so that a version
# manager's shim (a few shell programs, about a second of CPU a call on a
# loaded machine) does not run for every probe. Same interpreter either way.
if interpreter=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null) && [ -x "$interpreter" ]; then
  ln -s "$interpreter" "$root/bin/python3"
  export PATH="$root/bin:$PATH"
fi
chmod 0755 "$root"/lib "$root"/lib/*
chmod 1777 "$root/out"
chmod 0755 "$root/env"
for i in ${envs[@]+"${!envs[@]}"}; do
  value=${envs[$i]#*=}
  if [ -f "$value" ]; then
    copy=$root/env/$i-$(basename "$value")
    install -o root -g root -m 0644 "$value" "$copy"
    envs[$i]=${envs[$i]%%=*}=$copy
  fi
done
for f in "${filters[@]}"; do
  install -o root -g root -m 0755 "$f" "$root/lib/filter/$(basename "$f")"
done
ln -s "$system_filters/filter/pdftoraster" "$root/lib/filter/pdftoraster"
# The page arranger between a PDF job and a queue that takes arranged PDF.
ln -s "$system_filters/filter/pdftopdf" "$root/lib/filter/pdftopdf"
# A plain-text job becomes a PDF first.
ln -s "$system_filters/filter/texttopdf" "$root/lib/filter/texttopdf"
ln -s "$system_filters/daemon/cups-exec" "$root/lib/daemon/cups-exec"

cat > "$root/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel debug
MaxLogSize 0
Browsing No
WebInterface No
DefaultAuthType None
JobRetryLimit 0
PreserveJobHistory Yes
SetEnv ASAN_OPTIONS detect_leaks=0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$root/etc/cups-files.conf" <<CONF
ServerRoot $root/etc
ServerBin $root/lib
DataDir /usr/share/cups
CacheDir $root/cache
StateDir $root/state
RequestRoot $root/spool
TempDir $root/spool/tmp
ErrorLog $root/log/error_log
AccessLog $root/log/access_log
PageLog $root/log/page_log
User lp
Group lp
SystemGroup root
FileDevice Yes
Sandboxing Relaxed
$(for e in ${envs[@]+"${envs[@]}"}; do echo "SetEnv ${e%%=*} ${e#*=}"; done)
CONF

"$cupsd" -f -c "$root/etc/cupsd.conf" -s "$root/etc/cups-files.conf" &
cupsd_pid=$!

export CUPS_SERVER=127.0.0.1:$port
running() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }
for _ in $(seq 100); do
  if running; then break; fi
  if ! kill -0 "$cupsd_pid" 2>/dev/null; then
    echo "private-cupsd: cupsd ended at start" >&2
    cat "$root/log/error_log" >&2 2>/dev/null || true
    exit 1
  fi
  sleep 0.1
done
if ! running; then
  echo "private-cupsd: cupsd does not answer on 127.0.0.1:$port" >&2
  exit 1
fi

device="$root/out/device"
lpadmin -p "$queue" -E -v "file://$device" -P "$ppd"
cupsenable "$queue" 2>/dev/null || true
cupsaccept "$queue" 2>/dev/null || true

export TRV_CUPSD_URI="ipp://127.0.0.1:$port/printers/$queue"
export TRV_CUPSD_QUEUE=$queue
export TRV_CUPSD_ROOT=$root
export TRV_CUPSD_ERROR_LOG=$root/log/error_log
export TRV_CUPSD_DEVICE=$device
set +e
"$@"
rc=$?
set -e
exit "$rc"
