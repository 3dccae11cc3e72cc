#!/usr/bin/env bash
# Usage: check-test-names.sh BUILD_DIR
# Every CTest name is short and made of the test's own words: no parameter
# values (which carry heap bytes and change from run to run), no blanks.
set -euo pipefail
cd "$1"
names=$(ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "FAIL: ctest -N lists no tests" >&2; exit 1; }
bad=$(awk 'length($0) > 120 || /[[:space:]]/' <<<"$names")
if [ -n "$bad" ]; then
  echo "FAIL: test names longer than 120 columns or with blanks (gtest_discover_tests needs NO_PRETTY_VALUES):" >&2
  sed 's/^/  /' <<<"$bad" >&2
  exit 1
fi
echo "ok: $(wc -l <<<"$names") names, the longest $(awk '{ if (length($0) > n) n = length($0) } END { print n }' <<<"$names") columns"
