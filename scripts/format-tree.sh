#!/usr/bin/env bash
# Formats every C and C++ file git tracks (.c .cpp .h) with clang-format and
# the .clang-format nearest to it (the root's house style; platform/ and the
# two-space folders have their own). With --check it changes nothing and
# fails, naming each file and line, when a file differs from its format
# (CI runs it so, scripts/test.sh): the same files either way.
# Usage: scripts/format-tree.sh [--check]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=(-i)
if [ "${1:-}" = "--check" ]; then
  mode=(--dry-run --Werror)
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--check]" >&2
  exit 2
fi
jobs=${TRV_JOBS:-$(nproc)}
git ls-files -z -- '*.c' '*.cpp' '*.h' |
  xargs -0 -r -n 40 -P "$jobs" clang-format --style=file "${mode[@]}"
