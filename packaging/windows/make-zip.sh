#!/bin/sh
# Packs the Windows download.
#   make-zip.sh ZIP STAGE STRIP MANDOC EXE WINDOW_EXE README LICENSE PAGE...
# WINDOW_EXE is "-" when the window is not built. Both programs are stripped.
# STAGE, a folder named like the zip without ".zip", is made afresh and
# becomes the zip's one top folder. With SOURCE_DATE_EPOCH set, the zip is
# the same byte for byte on every build.
set -eu
zip=$1 stage=$2 strip=$3 mandoc=$4 exe=$5 window_exe=$6 readme=$7 license=$8
shift 8
rm -rf "$stage" "$zip"
mkdir -p "$stage/doc"
"$strip" -o "$stage/quorvel-sort.exe" "$exe"
if [ "$window_exe" != - ]; then
  "$strip" -o "$stage/quorvel.exe" "$window_exe"
fi
cp "$readme" "$stage/README.md"
cp "$license" "$stage/LICENSE.txt"
for page in "$@"; do
  "$mandoc" -Thtml -Werror,stop "$page" >"$stage/doc/$(basename "$page").html"
done
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
fi
cd "$(dirname "$stage")"
find "$(basename "$stage")" | LC_ALL=C sort | zip -q -X -D "$zip" -@
