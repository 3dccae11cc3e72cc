#!/usr/bin/env bash
# Usage: check-install-deps.sh INSTALL_DEPS
# Runs a copy of install-deps on a small package list of its own, with
# dpkg-query, apt-get, sudo and id replaced by stand-ins that record their
# calls, as root, as a user with sudo and as a user without it.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/scripts" "$scratch/bin"
cp "$1" "$scratch/scripts/install-deps"
cat >"$scratch/scripts/debian-packages.txt" <<'LIST'
# A comment, then groups; a package may be in more than one.
[build]    # the build
cc-pkg
make-pkg   # trailing comment

[window]
qt-pkg
cc-pkg
[empty]
LIST

# Only these tools are on PATH, so that no real sudo or apt-get is found.
for tool in bash awk grep sed paste dirname env cat; do
  ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done
stub() { printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$scratch/bin/$1"; chmod +x "$scratch/bin/$1"; }
stub id 'echo "$FAKE_UID"'
stub dpkg-query 'for p in $INSTALLED; do [ "$p" = "${!#}" ] && { echo -n installed; exit 0; }; done; exit 1'
stub apt-get 'echo "${SUDOED:+sudo }apt-get $*" >>"$LOG"'
with_sudo=$scratch/bin/sudo
stub sudo 'SUDOED=1 exec "$@"'

# run UID INSTALLED ARGS...: sets out, status and calls (what apt-get got).
run() {
  local uid=$1 installed=$2
  shift 2
  : >"$scratch/log"
  set +e
  out=$(FAKE_UID=$uid INSTALLED=$installed LOG=$scratch/log PATH=$scratch/bin \
    "$scratch/bin/bash" "$scratch/scripts/install-deps" "$@" 2>&1)
  status=$?
  set -e
  calls=$(cat "$scratch/log")
}
expect() {  # expect WHAT STATUS OUT CALLS
  [ "$status" = "$2" ] || fail "$1: status $status, not $2 (output: $out)"
  [ "$out" = "$3" ] || fail "$1: printed '$out', not '$3'"
  [ "$calls" = "$4" ] || fail "$1: apt-get got '$calls', not '$4'"
}

install_line="apt-get install -y -qq --no-install-recommends"
run 0 "" build window
expect "root, all missing" 0 $'Installing: cc-pkg make-pkg qt-pkg\nInstalled.' \
  "apt-get update -qq"$'\n'"$install_line cc-pkg make-pkg qt-pkg"

run 0 "cc-pkg qt-pkg make-pkg" build window
expect "nothing missing" 0 "" ""

run 0 "cc-pkg" --all
expect "--all, one installed" 0 $'Installing: make-pkg qt-pkg\nInstalled.' \
  "apt-get update -qq"$'\n'"$install_line make-pkg qt-pkg"

run 1000 "make-pkg" window build
expect "user with sudo" 0 $'Installing: cc-pkg qt-pkg\nInstalled.' \
  "sudo apt-get update -qq"$'\n'"sudo $install_line cc-pkg qt-pkg"

rm "$with_sudo"
run 1000 "make-pkg" build window
expect "user without sudo" 1 \
  "install-deps: 2 Debian packages are missing, and installing them needs root or sudo; as root, run: apt-get install --no-install-recommends cc-pkg qt-pkg" ""

run 1000 "" empty
expect "an empty group" 0 "" ""

run 0 "" --list window build
expect "--list, in the list's order" 0 $'cc-pkg\nmake-pkg\nqt-pkg' ""

run 0 "" build nosuch
expect "an unknown group" 2 \
  "install-deps: no group [nosuch] in $scratch/scripts/debian-packages.txt (groups: build window empty)" ""

run 0 ""
expect "no group" 2 "usage: install-deps [--list] GROUP... | --all" ""
echo ok
