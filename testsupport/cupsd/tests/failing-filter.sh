#!/bin/sh
# A filter that fails as a filter does: an error line on standard error,
# then exit status 1.
echo "ERROR: seeded failure of the test filter" >&2
exit 1
