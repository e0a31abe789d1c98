#!/usr/bin/env bash
# The desktop session in which the demonstrations run the launcher and the
# utility (demo_session of scripts/demo-lib.sh): a program on its display
# that looks for the session bus is told where the bus would be and does not
# have the D-Bus library fork it to start one (in a threaded program the
# forked copy can hang, and the program with it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../scripts/demo-lib.sh
source "$here/../../../scripts/demo-lib.sh"
command -v strace >/dev/null || { echo "demo-session: strace missing (scripts/setup-deps.sh)" >&2; exit 1; }
demo_work
demo_session
# A display no server holds: the library would start a bus for it.
if DISPLAY=:1 strace -f -qq -e trace=fork,vfork,clone,clone3 -o "$work/trace" \
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId >/dev/null 2>&1; then
  echo "demo-session: a session bus answered" >&2
  exit 1
fi
if [ -s "$work/trace" ]; then
  echo "demo-session: looking for the session bus made a process:" >&2
  cat "$work/trace" >&2
  exit 1
fi
echo "demo-session: no process made"
