#!/bin/sh
# The disc task's bundle defines no symbol of the application layer: it
# reaches the layer's per-process state (sheets, delayed performs, the
# notification queue, user defaults) through the one shared library the
# application loads, not through a copy of its own.
#   bundle-symbols.sh BUNDLE-EXECUTABLE
set -eu
defined=$(nm -C --defined-only "$1") || { echo "FAIL: nm cannot read $1" >&2; exit 1; }
echo "$defined" | grep -q 'disctask::' || { echo "FAIL: $1 defines none of its own symbols" >&2; exit 1; }
layer=$(echo "$defined" | grep 'appkit::' || true)
[ -z "$layer" ] || { echo "FAIL: $1 carries the application layer:" >&2; echo "$layer" | head -20 >&2; exit 1; }
echo "$1: no symbol of the application layer"
