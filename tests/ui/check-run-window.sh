#!/usr/bin/env bash
# Usage: check-run-window.sh RUN_WINDOW BUILD_DIR
# Without a display, run-window says so in one line and exits non-zero.
set -uo pipefail
run_window=$1 build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$run_window" "$build" 2>&1)
status=$?
[ $status -ne 0 ] || fail "run-window exited with 0 without a display"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "run-window said more than one line: $out"
grep -q 'no display' <<<"$out" || fail "run-window did not say there is no display: $out"
echo "ok: $out"
