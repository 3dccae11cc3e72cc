#!/usr/bin/env bash
# Usage: check-format.sh CLANG_FORMAT SOURCE_DIR
# Every C++ file of the project follows .clang-format.
set -euo pipefail
clang_format=$1
cd "$2"
mapfile -d '' files < <(find env pascal order sort helpers cli ui web tests bench fuzz \
  -type f \( -name '*.h' -o -name '*.cc' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z)
if [ ${#files[@]} -eq 0 ]; then
  echo "FAIL: no C++ files found" >&2
  exit 1
fi
unformatted=()
for file in "${files[@]}"; do
  "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "FAIL: not formatted as .clang-format asks (fix with clang-format -i FILE...):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  "$clang_format" --style=file --dry-run --Werror "${unformatted[@]}" 2>&1 | head -n 60 >&2
  exit 1
fi
echo "ok: ${#files[@]} files formatted"
