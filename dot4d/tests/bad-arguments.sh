#!/bin/sh
# trvdot4d refuses a bad command line with 255 before it starts anything.
daemon="$1"
status=0
check() {
  "$daemon" "$@"
  got=$?
  if [ "$got" -ne 255 ]; then
    echo "trvdot4d $*: exit $got, not 255"
    status=1
  fi
}
check -g 0x4d2 5 1 7 1
check -g 0x4d2 5 1 7 1 x
check 0x4d2 5 0x1200000 7 1 2z
check -x 0x4d2 5 1 7 1 2 -3
check -g 0x10000 5 1 7 1 2
check 1 2 3 4 5 256
check -g 1 2 3 4 5 6 7 8 9
exit $status
