#!/usr/bin/env bash
# Usage: check-trailing-separator.sh QUORVEL_SORT_EXE WINE_RUN...
# A folder named with a separator at its end ("wtree\", "wtree/", and the
# absolute "Z:\...\wtree\") is walked as the folder itself.
set -euo pipefail
exe=$1
shift
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/wtree/sub"
unit='unit A;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n    B: TButton;\r\n    A: TButton;\r\n  private\r\n  end;\r\nimplementation\r\nend.\r\n'
printf "$unit" >"$work/wtree/A.pas"
printf "$unit" >"$work/wtree/sub/B.pas"
absolute="Z:${work//\//\\}\\wtree\\"
for folder in 'wtree\' 'wtree/' "$absolute"; do
  set +e
  out=$(cd "$work" && "$@" "$exe" --check --no-summary "$folder" 2>&1)
  status=$?
  set -e
  expected="${folder}A.pas:5: not in order"$'\n'"${folder}sub\\B.pas:5: not in order"
  [ $status -eq 1 ] || fail "$folder: exit status $status, not 1: $out"
  [ "$out" = "$expected" ] || fail "$folder: printed"$'\n'"$out"$'\n'"wanted"$'\n'"$expected"
done
echo "ok"
