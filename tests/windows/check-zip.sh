#!/usr/bin/env bash
# Builds the Windows download, checks what it holds, unpacks it and runs the
# quorvel-sort.exe inside under Wine on a sample unit.
#   check-zip.sh BUILD_DIR VERSION OBJDUMP WINE_RUN...
set -euo pipefail
build=$1 version=$2 objdump=$3
shift 3
zip=$build/quorvel-$version-win64.zip
wine_run=("$@")
fail() { echo "check-zip: $*" >&2; exit 1; }

cmake --build "$build" --target windows-package >/dev/null
top=quorvel-$version-win64
expected="$top/LICENSE.txt
$top/README.md
$top/doc/quorvel-sort.1.html
$top/doc/quorvel.1.html
$top/quorvel-sort.exe
$top/quorvel.exe"
listed=$(unzip -Z1 "$zip")
[ "$listed" = "$expected" ] || fail "the zip holds:
$listed
instead of:
$expected"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
exe=$work/$top/quorvel-sort.exe

# Statically linked: it imports from system DLLs only.
dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort)
for dll in $dlls; do
  case $dll in
    advapi32.dll | kernel32.dll | msvcrt.dll | shell32.dll | shlwapi.dll | user32.dll) ;;
    *) fail "quorvel-sort.exe needs $dll, which is no system DLL of Windows" ;;
  esac
done

grep -q -- '--check' "$work/$top/doc/quorvel-sort.1.html" || fail "the manual page lacks --check"
# The README is the one for Windows users: no Linux make targets, no pictures
# the zip does not hold.
readme=$work/$top/README.md
[ "$(head -n 1 "$readme")" = "# Quorvel for Windows" ] ||
  fail "the zip's README.md is not the one for Windows: $(head -n 1 "$readme")"
! grep -nE '!\[|`make [a-z]' "$readme" || fail "the zip's README.md shows pictures or make targets"
for program in quorvel-sort.exe quorvel.exe; do
  ! "$objdump" -h "$work/$top/$program" | grep -q '\.debug' || fail "$program is not stripped"
done

cd "$work"
printf '%s\r\n' 'unit Unit1;' 'type' '  TForm1 = class(TForm)' '    Edit1: TEdit;' \
  '    Button1: TButton;' '  private' 'end.' >Unit1.pas
cp Unit1.pas expected.BAK
printf '%s\r\n' 'unit Unit1;' 'type' '  TForm1 = class(TForm)' '    Button1: TButton;' \
  '    Edit1: TEdit;' '  private' 'end.' >expected.pas
out=$("${wine_run[@]}" "$exe" Unit1.pas)
[ "$out" = "Unit1.pas: sorted" ] || fail "quorvel-sort.exe printed: $out"
cmp -s Unit1.pas expected.pas || fail "the unit was not sorted as expected"
[ ! -e Unit1.BAK ] || fail "quorvel-sort.exe wrote a backup by default"
cp expected.BAK Unit1.pas
out=$("${wine_run[@]}" "$exe" --like-window Unit1.pas)
[ "$out" = "Unit1.pas: sorted" ] || fail "quorvel-sort.exe --like-window printed: $out"
cmp -s Unit1.pas expected.pas || fail "the unit was not sorted as expected with --like-window"
cmp -s Unit1.BAK expected.BAK || fail "the backup is not the unit as read"
version_out=$("${wine_run[@]}" "$exe" --version)
[ "$version_out" = "quorvel-sort $version" ] || fail "--version printed: $version_out"
echo "$(basename "$zip"): $(stat -c %s "$zip") bytes; quorvel-sort.exe sorted a unit under Wine"
