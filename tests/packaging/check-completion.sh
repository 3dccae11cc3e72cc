#!/usr/bin/env bash
# Usage: check-completion.sh PROGRAM
# The completions PROGRAM prints complete its options, their values and units:
# bash's through bash-completion, fish's through fish itself; zsh's is parsed.
set -euo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$program" --completion=bash >"$scratch/quorvel-sort.bash"
"$program" --completion=fish >"$scratch/quorvel-sort.fish"
"$program" --completion=zsh >"$scratch/_quorvel-sort"
mkdir "$scratch/Units" && touch "$scratch/Unit1.pas" "$scratch/Main.PP" "$scratch/notes.txt"

# bash_completes WORD...: what bash completes for the last WORD (as bash
# splits "--color=al" into --color, = and al).
bash_completes() {
  (cd "$scratch" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source quorvel-sort.bash
    COMP_WORDS=(quorvel-sort "$@")
    COMP_CWORD=$#
    COMP_LINE="quorvel-sort $*"
    COMP_LINE=${COMP_LINE// = /=}
    COMP_POINT=${#COMP_LINE}
    _quorvel_sort
    printf "%s\n" "${COMPREPLY[@]}" | sort' bash "$@")
}
expect() {
  local got
  got=$("${@:3}")
  [ "$got" = "$2" ] || fail "$1: got"$'\n'"$got"$'\n'"wanted"$'\n'"$2"
}
expect "bash: an option" --check bash_completes --che
expect "bash: a value taken" "" bash_completes -U ""
expect "bash: a value of words" $'bash\nfish\npowershell\nzsh' bash_completes --completion ''
expect "bash: --color=" $'always\nauto\nnever' bash_completes --color = ''
expect "bash: units and folders" $'Main.PP\nUnit1.pas\nUnits' bash_completes ''
expect "bash: nothing for a class name" '' bash_completes --class ''

fish_completes() {
  (cd "$scratch" && fish --no-config -c "source quorvel-sort.fish; complete -C '$1'" |
    cut -f1 | sort)
}
expect "fish: an option" --check fish_completes 'quorvel-sort --che'
expect "fish: a value of words" $'--color=always\n--color=auto\n--color=never' \
  fish_completes 'quorvel-sort --color='
zsh -n "$scratch/_quorvel-sort" || fail "the zsh completion does not parse"
grep -q "^#compdef quorvel-sort" "$scratch/_quorvel-sort" || fail "the zsh completion has no #compdef"
echo "ok"
