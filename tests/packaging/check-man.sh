#!/usr/bin/env bash
# Usage: check-man.sh PAGE.1.gz QUORVEL_SORT VERSION
# The page renders without a single warning from man and groff, carries the
# version in its footer, and, for quorvel-sort(1), names every option that
# `quorvel-sort --help` lists.
set -euo pipefail
page=$1 tool=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -s "$page" ] || fail "$page is missing or empty"
export LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING=
# The rendered text goes away; only the warnings (standard error) stay.
warnings=$(man --warnings=w -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man -l $page warns:"$'\n'"$warnings"

text=$(man -E UTF-8 -l "$page" 2>/dev/null | col -b)
for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' 'SEE ALSO'; do
  grep -qx "$section" <<<"$text" || fail "$page has no $section section"
done
grep -q "Quorvel $version" <<<"$text" || fail "$page does not show version $version"

if [[ $(basename "$page") == quorvel-sort.1.gz ]]; then
  options=$("$tool" --help | grep -oE -- '(^|[ ,])--?[a-zA-Z][a-z-]*' | sed 's/^[ ,]//' | sort -u)
  [ -n "$options" ] || fail "quorvel-sort --help lists no options"
  for option in $options; do
    grep -qE -- "(^|[^a-zA-Z-])$option([^a-zA-Z-]|$)" <<<"$text" || fail "$page does not describe $option"
  done
  for status in 0 1 2; do
    grep -qx "       $status" <<<"$text" || fail "$page does not explain exit status $status"
  done
fi
echo "ok: $page"
