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
# third_party: an unsorted unit in components/, which quorvel.toml excludes.
third_party() {
  mkdir -p "$repo/components"
  printf 'exclude = ["components"]\n' >"$repo/quorvel.toml"
  unit components/Third.pas '\n' Edit1 Button1
  cp "$repo/components/Third.pas" "$scratch/third"
}
files_state() { (cd "$repo" && find . -path ./.git -prune -o -type f -printf '%p %i %T@\n' | sort &&
  find . -path ./.git -prune -o -type f -exec sha256sum -- {} + | sort); }

case $case in
quorvel-check)
  unit Sorted.pas '\r\n' Button1 Edit1
  unit Unsorted.PAS '\r\n' Edit1 Button1
  unit Other.pp '\n' Button1 Edit1
  unit notes.txt '\r\n' Edit1 Button1
  third_party
  git -C "$repo" add .
  before=$(files_state)
  run_hook pre-commit try-repo "$hooks" quorvel-check --all-files
  [ $status -ne 0 ] || fail "the hook passed although Unsorted.PAS is not sorted"
  grep -qx 'Unsorted.PAS:5: not in order' <<<"$out" || fail "the hook did not name Unsorted.PAS"
  ! grep -q 'notes.txt' <<<"$out" || fail "the hook looked at notes.txt"
  ! grep -q 'Sorted.pas:' <<<"$out" || fail "the hook failed Sorted.pas"
  ! grep -q 'components' <<<"$out" || fail "the hook checked what quorvel.toml excludes"
  ! grep -q 'in order,\|units\? not in order' <<<"$out" || fail "the hook printed a summary"
  [ "$(files_state)" = "$before" ] || fail "the hook changed files"

  unit Unsorted.PAS '\r\n' Button1 Edit1
  git -C "$repo" add .
  run_hook pre-commit try-repo "$hooks" quorvel-check --all-files
  [ $status -eq 0 ] || fail "the hook failed on sorted units"
  ;;
quorvel-sort)
  unit Sorted.pas '\n' Button1 Edit1
  unit Unsorted.PAS '\n' Edit1 Button1
  unit Crlf.pp '\r\n' Edit1 Button1
  unit notes.txt '\n' Edit1 Button1
  third_party
  git -C "$repo" add .
  sorted_before=$(cd "$repo" && stat -c '%i %Y' Sorted.pas)
  notes_before=$(sha256sum <"$repo/notes.txt")
  run_hook pre-commit try-repo "$hooks" quorvel-sort --all-files
  [ $status -eq 1 ] || fail "the hook exited with $status, not 1, after sorting Unsorted.PAS"
  grep -qx -- '- files were modified by this hook' <<<"$out" || fail "pre-commit saw no change"
  for line in 'Unsorted.PAS: sorted' 'Crlf.pp: sorted'; do
    grep -qx -- "$line" <<<"$out" || fail "the hook did not print '$line'"
  done
  ! grep -q 'units sorted' <<<"$out" || fail "the hook printed a summary"
  cmp -s "$repo/components/Third.pas" "$scratch/third" || fail "the hook sorted an excluded unit"
  # Each unit sorted with its own line ends, the last line still without one.
  for file in Unsorted.PAS:'\n' Crlf.pp:'\r\n'; do
    name=${file%%:*}
    unit expected "${file#*:}" Button1 Edit1
    cmp -s "$repo/expected" "$repo/$name" || fail "$name is not sorted with its line ends kept"
    rm "$repo/expected"
  done
  [ "$(cd "$repo" && stat -c '%i %Y' Sorted.pas)" = "$sorted_before" ] ||
    fail "the hook rewrote Sorted.pas, which was in order"
  [ "$(sha256sum <"$repo/notes.txt")" = "$notes_before" ] || fail "the hook changed notes.txt"
  backups=$(cd "$repo" && find . -path ./.git -prune -o -iname '*.bak' -print)
  [ -z "$backups" ] || fail "the hook left backups: $backups"

  git -C "$repo" add .
  run_hook pre-commit try-repo "$hooks" quorvel-sort --all-files
  [ $status -eq 0 ] || fail "the hook failed on units it had sorted"
  ;;
readme)
  # The configuration the README shows, with this repository as its URL: its
  # rev must be a commit here that has both hooks (one is commented out).
  if ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 ||
    [ "$(git -C "$source_dir" rev-parse --is-shallow-repository)" = true ]; then
    echo "skipped: $source_dir has no full git history to find the README's rev in"
    exit 77
  fi
  config=$(awk '/^```yaml$/ { inside = 1; block = ""; next }
    inside && /^```$/ { inside = 0; if (block ~ /repos:/) { printf "%s", block; exit } }
    inside { block = block $0 "\n" }' "$source_dir/README.md")
  [ -n "$config" ] || fail "README.md shows no pre-commit configuration"
  rev=$(sed -n 's/^ *rev: *//p' <<<"$config")
  git -C "$source_dir" cat-file -e "$rev^{commit}" 2>/dev/null ||
    fail "the README's rev '$rev' is no commit of this repository"
  sed "s|^\( *- repo: \).*|\1$source_dir|" <<<"$config" >"$repo/.pre-commit-config.yaml"
  unit Unsorted.pas '\r\n' Edit1 Button1
  git -C "$repo" add .

  # has_both_hooks REV: the hooks file at REV declares both hooks.
  has_both_hooks() {
    local ids
    ids=$(git -C "$source_dir" show "$1:.pre-commit-hooks.yaml" | sed -n 's/^- id: //p')
    [ "$ids" = $'quorvel-check\nquorvel-sort' ] || fail "the hooks at $1 are: $ids"
  }
  has_both_hooks "$rev"
  # What the README says of the hooks (--force-exclude, --no-summary) holds
  # at its rev: the hooks there run as this tree's do.
  entries() { sed -n 's/^ *entry: //p'; }
  [ "$(git -C "$source_dir" show "$rev:.pre-commit-hooks.yaml" | entries)" = \
    "$(entries <"$source_dir/.pre-commit-hooks.yaml")" ] ||
    fail "the hooks at the README's rev $rev run otherwise than this tree's"
  # run_config: pre-commit fails the commit of an unsorted unit once, as the
  # hook sorts it, then passes.
  run_config() {
    run_hook pre-commit run --all-files
    [ $status -eq 1 ] || fail "pre-commit run exited with $status on an unsorted unit"
    grep -q '^quorvel-sort\.*Failed$' <<<"$out" || fail "quorvel-sort did not run"
    grep -qx 'Unsorted.pas: sorted' <<<"$out" || fail "quorvel-sort did not sort Unsorted.pas"
    git -C "$repo" add .
    run_hook pre-commit run --all-files
    [ $status -eq 0 ] || fail "pre-commit run failed on the unit it had sorted"
  }
  run_config

  # autoupdate moves the rev to this repository's newest commit or tag.
  run_hook pre-commit autoupdate
  [ $status -eq 0 ] || fail "pre-commit autoupdate exited with $status"
  new_rev=$(sed -n 's/^ *rev: *//p' "$repo/.pre-commit-config.yaml")
  [ -n "$new_rev" ] && git -C "$source_dir" cat-file -e "$new_rev^{commit}" 2>/dev/null ||
    fail "autoupdate set the rev to '$new_rev', which is no commit of this repository"
  has_both_hooks "$new_rev"
  unit Unsorted.pas '\r\n' Edit1 Button1
  git -C "$repo" add .
  run_config
  ;;
*) fail "unknown case $case" ;;
esac
echo "ok"
