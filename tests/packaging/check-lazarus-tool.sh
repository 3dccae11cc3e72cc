#!/usr/bin/env bash
# Usage: check-lazarus-tool.sh SOURCE_DIR QUORVEL_SORT SHOTS_DIR
# The README's Lazarus external tool, with its Parameters and Working
# Directory as the README gives them, in Debian's real Lazarus IDE under Xvfb
# and openbox, driven by xdotool: Tools > Sort declarations sorts the unit of
# the source editor on disk, and File > Revert shows it sorted in the editor.
# A screenshot of each step goes to SHOTS_DIR. Exits with 77 (skipped)
# without the IDE.
set -euo pipefail
source_dir=$(realpath "$1") tool=$(realpath "$2")
shots=$(mkdir -p "$3" && realpath "$3")
lazarus_tree=${LAZARUS_TREE:-/usr/lib/lazarus/default}
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$lazarus_tree/lazarus" ] || { echo "skipped: no Lazarus IDE in $lazarus_tree"; exit 77; }
for program in Xvfb openbox xdotool import; do
  command -v $program >/dev/null || fail "$program is missing"
done
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 0.5
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{home,pcp,units,tmp}
# TMPDIR: the IDE finds a running instance through a file there.
export HOME=$work/home XDG_RUNTIME_DIR=$work/home TMPDIR=$work/tmp

# field NAME: the value of the README's Lazarus table row NAME.
field() {
  awk -v name="$1" '/^\*\*The Lazarus IDE\*\*/ { inside = 1 } inside && /^\*\*Delphi\*\*/ { exit }
    inside && index($0, "| " name " | `") == 1 { sub(/^[^`]*`/, ""); sub(/`.*$/, ""); print; exit }' \
    "$source_dir/README.md"
}
parameters=$(field Parameters) directory=$(field 'Working Directory')
[ -n "$parameters" ] && [ -n "$directory" ] || fail "README.md gives no Lazarus external tool"
echo "Parameters: $parameters; Working Directory: $directory"

# Debian's configuration, as the IDE's own version, with the tool added.
version=$(tr -d "'\n" <"$lazarus_tree/ide/version.inc")
xml() { sed -e 's/&/\&amp;/g' -e 's/"/\&quot;/g' -e 's/</\&lt;/g' <<<"$1"; }
sed -e "s/Lazarus=\"[^\"]*\"/Lazarus=\"$version\"/" \
  -e "s|^  </EnvironmentOptions>|    <ExternalTools Count=\"1\">\\
      <Tool1>\\
        <Format Version=\"3\"/>\\
        <Title Value=\"Sort declarations\"/>\\
        <Filename Value=\"$(xml "$tool")\"/>\\
        <CmdLineParams Value=\"$(xml "$parameters")\"/>\\
        <WorkingDirectory Value=\"$(xml "$directory")\"/>\\
      </Tool1>\\
    </ExternalTools>\\
  </EnvironmentOptions>|" /etc/lazarus/environmentoptions.xml >"$work/pcp/environmentoptions.xml"
grep -q 'Title Value="Sort declarations"' "$work/pcp/environmentoptions.xml" ||
  fail "the tool did not go into the IDE's configuration"

unit=$work/units/Unit1.pas
printf '%s\n' 'unit Unit1;' '{$mode objfpc}{$H+}' 'interface' 'uses Forms, StdCtrls;' 'type' \
  '  TForm1 = class(TForm)' '    Edit1: TEdit;' '    Button1: TButton;' '    Label1: TLabel;' \
  '  private' '  end;' 'implementation' 'end.' >"$unit"
sed -e 's/    Edit1: TEdit;/    Button1: TButton;/' -e '8s/.*/    Edit1: TEdit;/' "$unit" >"$work/expected"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -1 "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
shot() { import -window root "$shots/$1.png"; }
window() {
  local id
  for _ in $(seq $((${2:-60} * 5))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

(cd "$work/units" && exec "$lazarus_tree/lazarus" --pcp="$work/pcp" --nsc "$unit" \
  >"$work/ide.log" 2>&1) &
pids+=($!)
# Debian's fppkg configuration makes the IDE show its setup window first.
if setup=$(window '^Welcome to Lazarus IDE' 40); then
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$setup")"
  xdotool windowactivate --sync "$setup"
  xdotool mousemove $((X + WIDTH - 64)) $((Y + HEIGHT - 45))  # its Start IDE button
  sleep 0.3
  xdotool click 1
fi
main=$(window '^Lazarus IDE v' 60) || { tail -20 "$work/ide.log"; fail "the IDE did not start"; }
window '^Source Editor$' 30 >/dev/null || fail "the IDE shows no source editor"
sleep 3
shot lazarus-tool-1-opened
# Tools: Options, Rescan FPC Source Directory, Code Templates, CodeTools
# Defines Editor, Project templates options, Configure External Tools, then
# the external tools.
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+t
sleep 1
xdotool key Down Down Down Down Down Down
sleep 0.5
shot lazarus-tool-2-menu
xdotool key Return
for _ in $(seq 100); do cmp -s "$unit" "$work/expected" && break; sleep 0.2; done
sleep 1
shot lazarus-tool-3-sorted
cmp -s "$unit" "$work/expected" || { diff "$work/expected" "$unit" || true; fail "the unit was not sorted"; }
# File > Revert (New Unit, New Form, New ..., Open ..., Revert) loads it into
# the source editor; a change made and taken back, then Ctrl+S, writes what
# the editor holds.
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+f
sleep 1
xdotool key Down Down Down Down Return
sleep 2
editor=$(window '^Source Editor$' 10) || fail "no source editor window"
xdotool windowactivate --sync "$editor"
sleep 0.5
xdotool key --clearmodifiers ctrl+End space BackSpace ctrl+s
sleep 2
shot lazarus-tool-4-reverted-and-saved
cmp -s "$unit" "$work/expected" || { diff "$work/expected" "$unit" || true; fail "the editor did not hold the sorted unit"; }
echo "ok: Tools > Sort declarations sorted $(basename "$unit"), and File > Revert loaded it"
