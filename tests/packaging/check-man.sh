#!/usr/bin/env bash
# Usage: check-man.sh PAGE.1.gz PROGRAM VERSION
# The page renders without a single warning from man and groff, carries the
# version in its footer, and names every option that `PROGRAM --help` lists.
set -euo pipefail
page=$1 program=$2 version=$3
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

# PROGRAM is "-" when it is not built. The window's program parses its
# options once Qt is up; no display is needed.
if [ "$program" != - ]; then
  options=$(QT_QPA_PLATFORM=offscreen "$program" --help |
    grep -oE -- '(^|[ ,])--?[a-zA-Z][a-z-]*' | sed 's/^[ ,]//' | sort -u)
  [ -n "$options" ] || fail "$(basename "$program") --help lists no options"
  for option in $options; do
    grep -qE -- "(^|[^a-zA-Z-])$option([^a-zA-Z-]|$)" <<<"$text" ||
      fail "$page does not describe $option"
  done
fi

if [[ $(basename "$page") == quorvel-sort.1.gz ]]; then
  for status in 0 1 2; do
    grep -qx "       $status" <<<"$text" || fail "$page does not explain exit status $status"
  done
  # The package needs Debian 12's ICU: each CI job that installs it runs there.
  installs=$(grep -c 'apt-get install .*quorvel-sort_.*\.deb' <<<"$text" || true)
  debians=$(grep -cE '(image|container): debian:12$' <<<"$text" || true)
  [ "$installs" -eq "$debians" ] ||
    fail "$page installs the Debian package in $installs CI jobs, $debians of them on debian:12"
fi
# The window's page names the option that does what the window does, as the
# README does (rendered on long lines, which nothing hyphenates).
if [[ $(basename "$page") == quorvel.1.gz ]]; then
  long=$(MANWIDTH=1000 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
  grep -q 'The window does exactly what quorvel-sort --like-window does ' <<<"$long" ||
    fail "$page does not say that the window does what quorvel-sort --like-window does"
fi
echo "ok: $page"
