#!/usr/bin/env bash
# Usage: check-make-windows.sh SOURCE_DIR
# `make windows` gives CMake the MinGW toolchain on the first configure only:
# the cache keeps it, and CMake warns on each later run that it went unused.
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$1"
# configure_line: the cmake command `make windows` would run to configure.
configure_line() {
  env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make --no-print-directory -n windows \
    WINDOWS_BUILD="$scratch/build-windows" | grep -m1 -o "cmake -S \. -B [^&]*"
}
first=$(configure_line) || fail "make -n windows shows no configure"
grep -q -- '--toolchain cmake/mingw-w64-x86_64.cmake' <<<"$first" ||
  fail "the first configure has no toolchain: $first"
mkdir "$scratch/build-windows"
touch "$scratch/build-windows/CMakeCache.txt"
again=$(configure_line) || fail "make -n windows shows no configure once configured"
! grep -q -- '--toolchain' <<<"$again" || fail "a later configure names the toolchain again: $again"
echo ok
