#!/usr/bin/env bash
# Sums a /proc/PID/smaps copy (job_meter --smaps) per mapped object: the
# resident kB of each file (all its mappings), of the anonymous memory
# (heap, stacks, anonymous mappings) and in total, largest first.
#   smaps-summary.sh SMAPS_FILE
set -euo pipefail
awk '
  /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anonymous]"; next }
  /^Rss:/ { rss[name] += $2; total += $2; if (name ~ /^\// || name == "[vdso]") file += $2; else anon += $2 }
  END {
    for (n in rss) if (rss[n] > 0) printf "%8d %s\n", rss[n], n
    printf "%8d file-backed\n%8d anonymous\n%8d total\n", file, anon, total
  }' "$1" | sort -rn
