#!/usr/bin/env bash
# Usage: check-editors.sh SOURCE_DIR PROGRAM_DIR EDITOR
# EDITOR's recipe of README.md (neovim or emacs), taken from it as written,
# run in the real editor (Neovim headless, Emacs in batch, in pascal-mode and
# in opascal-mode) with PROGRAM_DIR's quorvel-sort first on PATH: each unit
# comes back sorted with its own line ends; an error leaves the buffer as it
# was and shows the message; a warning stays out of the buffer; in Emacs,
# point stays on its text.
set -euo pipefail
source_dir=$(realpath "$1") program_dir=$(realpath "$2") editor_name=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PATH=$program_dir:$PATH HOME=$scratch

# block LANG: the README's code block in LANG.
block() {
  awk -v lang="$1" '$0 == "```" lang { inside = 1; next } inside && /^```$/ { exit } inside' \
    "$source_dir/README.md"
}
block lua >"$scratch/init.lua"
block elisp >"$scratch/init.el"
[ -s "$scratch/init.lua" ] && [ -s "$scratch/init.el" ] || fail "README.md lacks a lua or elisp block"

# unit NAME END LINE...: a unit whose block holds LINE..., each line ended by END.
unit() {
  local name=$1 end=$2
  shift 2
  { printf "%s$end" 'unit U;' 'type' '  TForm1 = class(TForm)'
    printf "    %s: TButton;$end" "$@"
    printf "%s$end" '  private' '  end;' 'end.'; } >"$scratch/$name"
}
in_neovim() {
  (cd "$scratch" && timeout 60 nvim --headless --clean -u init.lua "$1" -c write -c 'qall!' 2>&1)
}
# in_emacs MODE FILE [LINE COLUMN]: opens FILE in MODE-mode (pascal-mode is
# the one Emacs picks for .pas), puts point at LINE and COLUMN, saves, which
# sorts through the README's hook, and prints where point is then.
in_emacs() {
  local mode=$1 file=$2 line=${3:-1} column=${4:-0} choose=
  [ "$mode" = pascal ] || choose="($mode-mode)"
  (cd "$scratch" && timeout 60 emacs --batch -Q -l init.el --eval "(progn
    (find-file \"$file\") $choose
    (unless (eq major-mode '$mode-mode) (error \"%s is in %s\" \"$file\" major-mode))
    (goto-char (point-min)) (forward-line $((line - 1))) (forward-char $column)
    (set-buffer-modified-p t) (save-buffer)
    (princ (format \"point %d:%d\n\" (line-number-at-pos) (current-column))))" 2>&1)
}
in_emacs_pascal() { in_emacs pascal "$@"; }
in_emacs_opascal() { in_emacs opascal "$@"; }

case $editor_name in
  neovim) editors=(in_neovim) modes=() ;;
  emacs) editors=(in_emacs_pascal in_emacs_opascal) modes=(pascal opascal) ;;
  *) fail "no recipe for the editor $editor_name" ;;
esac
for editor in "${editors[@]}"; do
  for end in '\r\n' '\n'; do
    unit Unit1.pas "$end" Edit1 Button1 Label1
    unit expected "$end" Button1 Edit1 Label1
    out=$($editor Unit1.pas)
    cmp -s "$scratch/Unit1.pas" "$scratch/expected" ||
      fail "$editor with line ends $end: $(od -c "$scratch/Unit1.pas" | head)"$'\n'"$out"
  done
  # A warning (the form file is a folder) stays out of the buffer.
  mkdir "$scratch/Unit1.lfm"
  unit Unit1.pas '\n' Edit1 Button1
  unit expected '\n' Button1 Edit1
  out=$($editor Unit1.pas)
  cmp -s "$scratch/Unit1.pas" "$scratch/expected" || fail "$editor with a warning:"$'\n'"$out"
  rmdir "$scratch/Unit1.lfm"
  # An error (a last field without ";" would be sorted into the middle): the
  # buffer is saved as it was, and the message shows.
  printf '%s\n' 'unit U;' 'type' '  TForm1 = class(TForm)' '    Edit1: TButton;' \
    '    Button1: TButton' '  end;' 'end.' >"$scratch/Unit1.pas"
  cp "$scratch/Unit1.pas" "$scratch/expected"
  out=$($editor Unit1.pas)
  cmp -s "$scratch/Unit1.pas" "$scratch/expected" || fail "$editor changed a unit it could not sort"
  grep -q "Unit1.pas:5: Cannot sort the declaration block: the declaration that starts here runs past the end of the block\." <<<"$out" ||
    fail "$editor showed no error:"$'\n'"$out"
done

# Point stays on its text: LINE:COLUMN before the save, then where that text
# is after it. The block E D C B A (lines 4 to 8) becomes A B C D E; line 12
# is the empty one after the last line end.
for mode in "${modes[@]}"; do
  for case in 4:6=8:6 7:4=5:4 6:0=6:0 8:15=4:15 11:2=11:2 12:0=12:0; do
    unit Unit1.pas '\n' E D C B A
    from=${case%=*} to=${case#*=}
    out=$(in_emacs $mode Unit1.pas "${from%:*}" "${from#*:}")
    grep -qx "point $to" <<<"$out" || fail "Emacs in $mode-mode moved point from $from to:"$'\n'"$out"
  done
done
echo "ok"
