#!/usr/bin/env bash
# The floor check itself: a tree with every folder of the real floor order
# passes while its includes run down, and fails on an include planted
# upward, on two folders of one floor that include each other, and on a
# source folder with no floor.
#   floors-check-test.sh SOURCE_ROOT
set -euo pipefail
root=$1
check="$root/scripts/folder-graph.py"
floors="$root/scripts/floors.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree with one header in each folder of the floor order, each including
# the header of the floor below it.
fresh() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  local below=""
  while read -r folder; do
    mkdir -p "$work/tree/$folder"
    if [ -n "$below" ]; then
      printf '#include "%s/Below.h"\n' "$below" > "$work/tree/$folder/Below.h"
    else
      : > "$work/tree/$folder/Below.h"
    fi
    below=$folder
  done < <(sed 's/#.*//' "$floors" | tr -s ' \t' '\n\n' | grep .)
}

# name | file to plant | its text | expected status | words the report names
cases=(
  "runs down|model/Down.cpp|#include \"foundation/Below.h\"|0|run down their floors"
  "planted upward|foundation/Planted.h|#include \"shell/Below.h\"|1|foundation includes shell, a floor above it"
  "upward from a test|model/tests/UpTest.cpp|#include \"views/Below.h\"|1|model includes views, a floor above it"
  "beside, both ways|relief/Side.h|#include \"geometry/Below.h\"|1|include each other"
  "no floor|newfolder/New.h|#include \"foundation/Below.h\"|1|newfolder: a source folder with no floor"
)
failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name file text want words <<< "$row"
  fresh
  mkdir -p "$work/tree/$(dirname "$file")"
  printf '%s\n' "$text" > "$work/tree/$file"
  if [ "$name" = "beside, both ways" ]; then
    printf '#include "relief/Side.h"\n' > "$work/tree/geometry/Back.h"
  fi
  set +e
  out=$(python3 "$check" "$work/tree" --check "$floors")
  got=$?
  set -e
  if [ "$got" != "$want" ] || ! grep -qF "$words" <<< "$out"; then
    echo "FAIL $name: status $got (want $want), report:"
    echo "$out"
    failed=1
  else
    echo "ok   $name"
  fi
done
exit $failed
