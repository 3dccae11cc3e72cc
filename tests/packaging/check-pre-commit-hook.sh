#!/usr/bin/env bash
# Usage: check-pre-commit-hook.sh SOURCE_DIR TOOL_DIR
# Runs the repository's quorvel-check hook through pre-commit itself, with the
# built quorvel-sort first on PATH, in a scratch git repository: it must fail
# on an unsorted unit, whatever the case of its extension, pass on sorted ones,
# leave every file as it was and ignore files that are not units, and it
# must follow the repository's quorvel.toml.
set -euo pipefail
source_dir=$1 tool_dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PATH="$tool_dir:$PATH" PRE_COMMIT_HOME=$scratch/cache
export GIT_CONFIG_NOSYSTEM=1 HOME=$scratch/home
mkdir "$HOME"
git config --global user.email tests@quorvel.invalid
git config --global user.name tests
git config --global init.defaultBranch main
git config --global --add safe.directory '*'

# pre-commit reads the hook from a commit; take the working tree's hook file.
hooks=$scratch/hooks
git init -q "$hooks"
cp "$source_dir/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -q -m hooks

repo=$scratch/repo
git init -q "$repo"
unit() {  # unit FILE FIRST SECOND: a form whose block holds FIRST then SECOND
  printf '%s\r\n' "unit U;" "interface" "type" "  TForm1 = class(TForm)" "    $2: TButton;" \
    "    $3: TButton;" "  private" "  end;" "implementation" "end." >"$repo/$1"
}
unit Sorted.pas Button1 Edit1
unit Unsorted.PAS Edit1 Button1
unit notes.txt Edit1 Button1
git -C "$repo" add .
before=$(cd "$repo" && sha256sum -- *)

run_hook() {
  (cd "$repo" && pre-commit try-repo "$hooks" quorvel-check --all-files --color never 2>&1)
}
set +e
out=$(run_hook)
status=$?
set -e
echo "$out"
[ $status -ne 0 ] || fail "the hook passed although Unsorted.PAS is not sorted"
grep -q 'Unsorted.PAS: not sorted' <<<"$out" || fail "the hook did not name Unsorted.PAS"
! grep -q 'notes.txt' <<<"$out" || fail "the hook looked at notes.txt"
! grep -q 'Sorted.pas: not sorted' <<<"$out" || fail "the hook failed Sorted.pas"
[ "$(cd "$repo" && sha256sum -- *)" = "$before" ] || fail "the hook changed files"

unit Unsorted.PAS Button1 Edit1
git -C "$repo" add .
out=$(run_hook) || fail "the hook failed on sorted units: $out"

# A quorvel.toml at the root reaches the hook with no arguments.
mkdir "$repo/frames"
printf '%s\r\n' "unit F;" "interface" "type" "  TFrame1 = class(TFrame)" "    Edit1: TEdit;" \
  "    Button1: TButton;" "  private" "  end;" "implementation" "end." >"$repo/frames/Frame1.pas"
git -C "$repo" add .
out=$(run_hook) || fail "the hook failed on a frame without quorvel.toml: $out"
printf 'class = ["TFrame"]\n' >"$repo/quorvel.toml"
git -C "$repo" add .
set +e
out=$(run_hook)
status=$?
set -e
[ $status -ne 0 ] && grep -q 'frames/Frame1.pas: not sorted' <<<"$out" ||
  fail "the hook did not take class from quorvel.toml: $out"
echo "ok"
