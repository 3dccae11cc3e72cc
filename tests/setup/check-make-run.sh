#!/usr/bin/env bash
# Usage: check-make-run.sh SOURCE_DIR
# Without a display, `make run` says so first and stops before it installs,
# configures or builds anything.
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$1"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u MAKEFLAGS -u MAKELEVEL -u MFLAGS \
  make --no-print-directory run BUILD="$scratch/build" 2>&1)
status=$?
echo "$out"
[ $status -ne 0 ] || fail "make run exited with 0 without a display"
expected="run-window: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); make screenshot renders it without one"
[ "$(head -n 1 <<<"$out")" = "$expected" ] || fail "make run did not start by saying there is no display"
! grep -q '^Installing' <<<"$out" || fail "make run installed packages first"
[ ! -e "$scratch/build" ] || fail "make run configured a build folder first"
echo ok
