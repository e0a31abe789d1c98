#!/bin/sh
# Stands in for pkexec: logs its arguments and its standard input into the
# folder TRV_FAKE_PKEXEC_LOG names, and ends with TRV_FAKE_PKEXEC_STATUS.
printf '%s\n' "$@" > "$TRV_FAKE_PKEXEC_LOG/arguments"
cat > "$TRV_FAKE_PKEXEC_LOG/input"
exit "${TRV_FAKE_PKEXEC_STATUS:-0}"
