#!/usr/bin/env bash
# Usage: check-walk-error.sh QUORVEL_SORT_EXE WINE_RUN...
# A folder a walk cannot read is reported with Windows' own text for the
# error (FormatMessage), not the C library's for its number: a Linux folder
# named "a*b" is one that Windows, here Wine, cannot list (ERROR_INVALID_NAME).
set -euo pipefail
exe=$1
shift
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/a*b" "$work/tree/ok"
printf 'unit A;\r\nend.\r\n' >"$work/tree/a*b/A.pas"
printf 'unit B;\r\nend.\r\n' >"$work/tree/ok/B.pas"
set +e
err=$(cd "$work" && "$@" "$exe" --check tree 2>&1 >/dev/null)
status=$?
set -e
[ $status -eq 2 ] || fail "exit status $status, not 2"
[ "$err" = "quorvel-sort: Cannot read directory tree\\a*b: Invalid name." ] ||
  fail "standard error was: $err"
echo "ok: $err"
