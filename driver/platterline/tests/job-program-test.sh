#!/bin/sh
# The job program refuses a job whose rasterizer it cannot take over (the
# start program runs it only with one): no record, a record descriptor
# that is not open, a record whose rasterizer is not its child. Each gives
# exit code 1 and one error line saying why, and runs nothing.
#   job-program-test.sh JOB-PROGRAM
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# refused WHY ARG...: the program, with these arguments, ends 1 and says WHY.
refused() {
  why=$1
  shift
  "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$*: exit $status"
  [ -s "$work/out" ] && fail "$*: wrote output"
  [ "$(cat "$work/err")" = "ERROR: The job's rasterizer cannot be taken over: $why" ] ||
    fail "$*: $(cat "$work/err")"
}
refused "no record descriptor" 1 user title 1 ""
refused "no record descriptor" --started-rasterizer=2 1 user title 1 ""
refused "the record cannot be read: Bad file descriptor" --started-rasterizer=9 1 user title 1 ""
# A whole record naming a process that is not the program's child (this
# shell, its parent).
text() { printf '%s %s\n%s\n' "$1" "${#2}" "$2"; }
{
  printf 'pid %s\nerror 3\nheld\n' $$
  text data /dev/null
  text master ""
  text mastertext ""
  text ppd ""
  text ppdtext ""
  text launch pdftoraster
  text ring ""
} >"$work/record"
refused "the rasterizer is no child of the driver" --started-rasterizer=9 1 user title 1 "" 9<"$work/record"
[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
