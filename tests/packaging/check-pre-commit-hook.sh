#!/usr/bin/env bash
# Usage: check-pre-commit-hook.sh SOURCE_DIR TOOL_DIR CASE
# Runs the repository's pre-commit hooks through pre-commit itself, with the
# built quorvel-sort first on PATH, in a scratch git repository. CASE is
#   quorvel-check  the checking hook, by try-repo on the working tree's hooks
#   quorvel-sort   the fixing hook, by try-repo on the working tree's hooks
#   readme         the README's configuration as written, then autoupdate
# The README case exits with 77 (skipped) in a copy without history.
set -euo pipefail
source_dir=$1 tool_dir=$2 case=$3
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

# pre-commit reads hooks from a commit; take the working tree's hook file.
hooks=$scratch/hooks
git init -q "$hooks"
cp "$source_dir/.pre-commit-hooks.yaml" "$hooks/"
git -C "$hooks" add .pre-commit-hooks.yaml
git -C "$hooks" commit -q -m hooks

repo=$scratch/repo
git init -q "$repo"
# unit FILE END FIRST SECOND: a form whose block holds FIRST then SECOND, with
# END after each line but the last, which has none.
unit() {
  local lines=("unit U;" "interface" "type" "  TForm1 = class(TForm)" "    $3: TButton;"
    "    $4: TButton;" "  private" "  end;" "implementation")
  printf "%s$2" "${lines[@]}" >"$repo/$1"
  printf 'end.' >>"$repo/$1"
}
# run_hook COMMAND...: runs pre-commit in the repository; sets out and status.
run_hook() {
  set +e
  out=$(cd "$repo" && "$@" --color never 2>&1)
  status=$?
  set -e
  echo "$out"
}
files_state() { (cd "$repo" && find . -path ./.git -prune -o -type f -printf '%p %i %T@\n' | sort &&
  sha256sum -- *); }

case $case in
quorvel-check)
  unit Sorted.pas '\r\n' Button1 Edit1
  unit Unsorted.PAS '\r\n' Edit1 Button1
  unit Other.pp '\n' Button1 Edit1
  unit notes.txt '\r\n' Edit1 Button1
  git -C "$repo" add .
  before=$(files_state)
  run_hook pre-commit try-repo "$hooks" quorvel-check --all-files
  [ $status -ne 0 ] || fail "the hook passed although Unsorted.PAS is not sorted"
  grep -qx 'Unsorted.PAS: not sorted' <<<"$out" || fail "the hook did not name Unsorted.PAS"
  ! grep -q 'notes.txt' <<<"$out" || fail "the hook looked at notes.txt"
  ! grep -q 'Sorted.pas: not sorted' <<<"$out" || fail "the hook failed Sorted.pas"
  [ "$(files_state)" = "$before" ] || fail "the hook changed files"

  unit Unsorted.PAS '\r\n' Button1 Edit1
  git -C "$repo" add .
  run_hook pre-commit try-repo "$hooks" quorvel-check --all-files
  [ $status -eq 0 ] || fail "the hook failed on sorted units"
  ;;
*) fail "unknown case $case" ;;
esac
echo "ok"
