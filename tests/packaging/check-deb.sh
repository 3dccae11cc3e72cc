#!/usr/bin/env bash
# Usage: check-deb.sh BUILD_DIR VERSION WITH_WINDOW
# Builds the Debian package from BUILD_DIR into a scratch folder, runs lintian
# on it (errors fail, warnings are shown), checks its control fields and
# contents, unpacks it and sorts a sample unit with the unpacked quorvel-sort.
set -euo pipefail
build=$1 version=$2 with_window=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$scratch/out/quorvel_${version}_${arch}.deb
[ -f "$deb" ] || { ls -l "$scratch/out"; fail "no package named $(basename "$deb")"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# lintian: errors fail the test; everything it says is shown.
lintian_out=$(lintian --tag-display-limit 0 --display-info "$deb" 2>&1) || true
echo "lintian:"
if [ -n "$lintian_out" ]; then sed 's/^/  /' <<<"$lintian_out"; else echo "  (nothing)"; fi
! grep -q '^E: ' <<<"$lintian_out" || fail "lintian reports errors"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorvel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = devel ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
echo "Depends: $depends"
# Computed from the binaries: the C++ runtime and ICU, and Qt for the window.
for lib in libc6 'libstdc\+\+6' 'libicu[0-9]'; do
  grep -Eq "(^|, )$lib" <<<"$depends" || fail "Depends lacks $lib"
done
if [ "$with_window" = 1 ]; then
  grep -Eq '(^|, )libqt6widgets6' <<<"$depends" || fail "Depends lacks libqt6widgets6"
fi

# Contents.
dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root
expected=(
  usr/bin/quorvel-sort
  usr/share/man/man1/quorvel-sort.1.gz
  usr/share/man/man1/quorvel.1.gz
  usr/share/metainfo/org.quorvel.quorvel.metainfo.xml
  usr/share/doc/quorvel/copyright
  usr/share/doc/quorvel/changelog.gz
  usr/share/doc/quorvel/CHANGELOG.md
)
if [ "$with_window" = 1 ]; then
  expected+=(usr/bin/quorvel usr/share/applications/quorvel.desktop
             usr/share/icons/hicolor/scalable/apps/quorvel.svg)
fi
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "the package lacks /$path"
done
for program in "$root"/usr/bin/*; do
  [ -x "$program" ] || fail "$program is not executable"
  ! file -b "$program" | grep -q 'not stripped' || fail "$(basename "$program") is not stripped"
done

# The unpacked tool runs and tells its version.
tool=$root/usr/bin/quorvel-sort
"$tool" --version | grep -qw -- "$version" || fail "quorvel-sort --version does not show $version"

# It sorts a sample unit in place and keeps a backup.
work=$scratch/work
mkdir "$work"
unit=$work/Unit1.pas
printf '%s\n' "unit Unit1;" "interface" "type" "  TForm1 = class(TForm)" \
  "    Edit1: TEdit;" "    Button1: TButton;" "    procedure Button1Click(Sender: TObject);" \
  "  private" "  end;" "implementation" "end." >"$unit"
cp "$unit" "$work/original"
out=$(cd "$work" && "$tool" Unit1.pas 2>&1) || fail "quorvel-sort exited with $?: $out"
[ "$out" = "Unit1.pas: sorted" ] || fail "quorvel-sort printed '$out'"
crlf() { sed 's/$/\r/' "$1"; }
diff <(crlf "$work/original") "$work/Unit1.BAK" >/dev/null ||
  fail "the backup Unit1.BAK is not the unit as read, with CR LF line ends"
diff <(crlf "$work/original" | sed -e 4q; printf '    Button1: TButton;\r\n    Edit1: TEdit;\r\n';
       crlf "$work/original" | sed -e 1,6d) "$unit" >/dev/null ||
  fail "the unit is not sorted as expected: $(od -c "$unit" | head -20)"

# --check passes on the sorted unit and fails on the original.
(cd "$work" && "$tool" --check Unit1.pas) || fail "--check fails on a sorted unit"
set +e
out=$(cd "$work" && "$tool" --check original 2>&1)
status=$?
set -e
[ $status -eq 1 ] && [ "$out" = "original: not sorted" ] ||
  fail "--check on an unsorted unit gave status $status and '$out'"
echo "ok"
