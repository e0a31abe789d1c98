#!/bin/sh
# A filter that takes its time as its job's options say: "ticks=N" writes an
# INFO line a second for N seconds, "silent=N" says nothing for N seconds;
# then it ends well, printing nothing.
#   pacing-filter.sh JOB USER TITLE COPIES OPTIONS [FILE]
ticks=$(printf '%s\n' "$5" | tr ' ' '\n' | sed -n 's/^ticks=\([0-9]*\)$/\1/p')
silent=$(printf '%s\n' "$5" | tr ' ' '\n' | sed -n 's/^silent=\([0-9]*\)$/\1/p')
i=0
while [ "$i" -lt "${ticks:-0}" ]; do
  echo "INFO: tick $i" >&2
  sleep 1
  i=$((i + 1))
done
sleep "${silent:-0}"
exit 0
