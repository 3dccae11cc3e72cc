#!/usr/bin/env bash
# Usage: check-deb.sh BUILD_DIR VERSION WITH_WINDOW
# Builds the Debian packages from BUILD_DIR into a scratch folder: quorvel-sort
# and, with the window, quorvel. Runs lintian on each (errors fail, the rest
# is shown), checks their control fields and exact contents, unpacks them,
# sorts a sample unit with the unpacked quorvel-sort and renders the unpacked
# window offscreen.
set -euo pipefail
build=$1 version=$2 with_window=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
packages=(quorvel-sort)
[ "$with_window" = 1 ] && packages+=(quorvel)
expected_debs=$(for p in "${packages[@]}"; do echo "${p}_${version}_${arch}.deb"; done | sort)
[ "$(cd "$scratch/out" && ls -1 -- *.deb | sort)" = "$expected_debs" ] ||
  fail "cpack made $(cd "$scratch/out" && ls -- *.deb | tr '\n' ' '), not $(tr '\n' ' ' <<<"$expected_debs")"

# check_package NAME FILE...: lintian, control fields and the exact contents.
check_package() {
  local name=$1
  shift
  deb=$scratch/out/${name}_${version}_${arch}.deb
  echo "== $name: $(stat -c %s "$deb") bytes"
  lintian_out=$(lintian --tag-display-limit 0 --display-info "$deb" 2>&1) || true
  echo "lintian:"
  if [ -n "$lintian_out" ]; then sed 's/^/  /' <<<"$lintian_out"; else echo "  (nothing)"; fi
  ! grep -q '^E: ' <<<"$lintian_out" || fail "lintian reports errors for $name"

  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = "$name" ] || fail "Package is '$(field Package)', not $name"
  [ "$(field Version)" = "$version" ] || fail "$name: Version is '$(field Version)', not $version"
  [ "$(field Architecture)" = "$arch" ] || fail "$name: Architecture is '$(field Architecture)'"
  [ "$(field Section)" = devel ] || fail "$name: Section is '$(field Section)'"
  [ -n "$(field Maintainer)" ] || fail "$name: no Maintainer"
  depends=$(field Depends)
  echo "Depends: $depends"
  # The names alone, one a line.
  depends_names=$(sed -e 's/ *([^)]*)//g' -e 's/, */\n/g' <<<"$depends" | sort)

  local wanted contents
  wanted=$(printf '%s\n' "$@" usr/share/doc/$name/copyright usr/share/doc/$name/changelog.gz \
    usr/share/doc/$name/CHANGELOG.md | sort)
  contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
  [ "$contents" = "$wanted" ] ||
    fail "$name holds other files than it should:"$'\n'"$(diff <(echo "$wanted") <(echo "$contents"))"
  dpkg-deb -x "$deb" "$scratch/$name"
  for program in "$scratch/$name"/usr/bin/*; do
    [ -x "$program" ] || fail "$program is not executable"
    ! file -b "$program" | grep -q 'not stripped' || fail "$(basename "$program") is not stripped"
  done
}

# The command line: the C and C++ runtimes, ICU, and libacl and libattr (which
# keep a unit's ACL and extended attributes), nothing else (no Qt).
lazarus_package=(quorvelbuffer.pas quorvelerrors.pas quorvelfilter.pas quorvelideoptions.pas
  quorvelideregister.pas quorveloptionsframe.lfm quorveloptionsframe.pas quorvelsortcommand.pas
  quorvel_ide.lpk quorvel_ide.pas)
check_package quorvel-sort usr/bin/quorvel-sort usr/share/man/man1/quorvel-sort.1.gz \
  usr/share/bash-completion/completions/quorvel-sort usr/share/zsh/vendor-completions/_quorvel-sort \
  usr/share/fish/vendor_completions.d/quorvel-sort.fish \
  "${lazarus_package[@]/#/usr/share/quorvel/lazarus/}"
for dep in 'libicu[0-9]+' libacl1 libattr1; do
  grep -Eqx "$dep" <<<"$depends_names" || fail "quorvel-sort does not depend on $dep"
done
unexpected=$(grep -Evx 'libc6|libgcc-s1|libstdc\+\+6|libicu[0-9]+|libacl1|libattr1' <<<"$depends_names" || true)
[ -z "$unexpected" ] || fail "quorvel-sort depends on more than ICU, libacl, libattr and the runtimes: $unexpected"

# The window: Qt and the fonts its layout is measured in. It runs on its own,
# so it does not need the quorvel-sort package.
if [ "$with_window" = 1 ]; then
  check_package quorvel usr/bin/quorvel usr/share/man/man1/quorvel.1.gz \
    usr/share/applications/quorvel.desktop usr/share/icons/hicolor/scalable/apps/quorvel.svg \
    usr/share/metainfo/org.quorvel.quorvel.metainfo.xml
  for dep in libqt6widgets6 libqt6svg6 fonts-liberation; do
    grep -qx "$dep" <<<"$depends_names" || fail "quorvel does not depend on $dep"
  done
  ! grep -qx quorvel-sort <<<"$depends_names" || fail "quorvel depends on quorvel-sort"
  # The unpacked window starts and renders itself.
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$scratch "$scratch/quorvel/usr/bin/quorvel" \
    --screenshot "$scratch/window.png" >"$scratch/window.log" 2>&1 ||
    fail "the unpacked quorvel --screenshot failed: $(cat "$scratch/window.log")"
  [ "$(head -c 8 "$scratch/window.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
    fail "the unpacked quorvel --screenshot wrote no PNG"
fi
root=$scratch/quorvel-sort

# The unpacked tool runs and tells its version.
tool=$root/usr/bin/quorvel-sort
"$tool" --version | grep -qw -- "$version" || fail "quorvel-sort --version does not show $version"

# It sorts a sample unit in place, keeping its line ends, with no backup;
# --like-window as the window does, with a backup and CR LF.
work=$scratch/work
mkdir "$work"
unit=$work/Unit1.pas
printf '%s\n' "unit Unit1;" "interface" "type" "  TForm1 = class(TForm)" \
  "    Edit1: TEdit;" "    Button1: TButton;" "    procedure Button1Click(Sender: TObject);" \
  "  private" "  end;" "implementation" "end." >"$unit"
cp "$unit" "$work/original"
out=$(cd "$work" && "$tool" Unit1.pas 2>&1) || fail "quorvel-sort exited with $?: $out"
[ "$out" = "Unit1.pas: sorted" ] || fail "quorvel-sort printed '$out'"
[ ! -e "$work/Unit1.BAK" ] || fail "quorvel-sort wrote a backup by default"
diff <(sed -e 4q "$work/original"; printf '    Button1: TButton;\n    Edit1: TEdit;\n';
       sed -e 1,6d "$work/original") "$unit" >/dev/null ||
  fail "the unit is not sorted with its line ends kept: $(od -c "$unit" | head -20)"
cp "$work/original" "$unit"
out=$(cd "$work" && "$tool" --like-window Unit1.pas 2>&1) || fail "quorvel-sort exited with $?: $out"
[ "$out" = "Unit1.pas: sorted" ] || fail "quorvel-sort --like-window printed '$out'"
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
[ $status -eq 1 ] && [ "$out" = "original:5: not in order" ] ||
  fail "--check on an unsorted unit gave status $status and '$out'"
echo "ok"
