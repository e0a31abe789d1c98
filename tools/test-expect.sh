# Sourced by the tools' command tests: `expect DESCRIPTION OUTPUT STATUS
# ARGUMENTS...` runs "$tool" with the arguments and, when its output (both
# streams) or its exit status differ, prints what was expected and what came
# and sets fail=1. The test exits with $fail.
fail=0
expect() {
  description=$1 expected=$2 status=$3
  shift 3
  out=$("$tool" "$@" 2>&1)
  got=$?
  if [ "$out" != "$expected" ] || [ "$got" -ne "$status" ]; then
    echo "FAIL: $description"; echo "  expected ($status): $expected"; echo "  got ($got): $out"; fail=1
  fi
}
