#!/usr/bin/env bash
# Usage: check-layers.sh SOURCE_DIR
# The core's folders stand one on another (env/ < pascal/ < order/ < sort/):
# each includes only itself and those below it, and nothing of the core
# includes cli/, ui/, helpers/ or tests/. cli/ and ui/ never include each other.
set -euo pipefail
cd "$1"
declare -A allowed=(
  [env]="env"
  [pascal]="env pascal"
  [order]="env pascal order"
  [sort]="env pascal order sort"
  [helpers]="env helpers"
  [cli]="env pascal order sort cli generated"
  [ui]="env sort ui generated"
)
bad=0
for folder in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$line")
    case " ${allowed[$folder]} " in
      *" $included "*) ;;
      *) echo "FAIL: $file includes $included/ (${folder}/ may include ${allowed[$folder]// /, })" >&2
         bad=1 ;;
    esac
  done < <(grep -rHE '^#include "[a-z]+/' "$folder" --include='*.h' --include='*.cc' --include='*.cpp' || true)
done
[ $bad -eq 0 ] && echo "ok: each folder includes only those below it"
exit $bad
