#!/usr/bin/env bash
# The unit loop check itself: a tree whose units include one another only
# downward passes; a loop of two or three units fails and names them, also
# when it runs through a source file only; a unit's own header and a test
# that includes both sides are no loop.
#   unit-loops-test.sh SOURCE_ROOT
set -euo pipefail
root=$1
check="$root/tests/layering/unit-loops.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | includes planted (file>header, comma-separated) | status | words the report names
cases=(
  "downward|a/A.cpp>a/A.h,a/A.h>a/B.h,a/B.cpp>a/C.h|0|"
  "a test of both|a/A.h>a/B.h,a/tests/T.cpp>a/A.h,a/tests/T.cpp>a/B.h,a/B.h>a/tests/T.h|0|"
  "two, header to header|a/A.h>a/B.h,a/B.h>a/A.h|1|units in a loop: a/A, a/B"
  "two, through a source|a/A.h>a/B.h,a/B.cpp>a/A.h|1|units in a loop: a/A, a/B"
  "three, in a subfolder|a/A.h>a/s/B.h,a/s/B.cpp>a/C.h,a/C.cpp>a/A.h,a/D.cpp>a/A.h|1|units in a loop: a/A, a/C, a/s/B"
)
failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name plants status words <<< "$row"
  rm -rf "$work/tree"
  IFS=',' read -ra edges <<< "$plants"
  for e in "${edges[@]}"; do
    from=${e%%>*} to=${e##*>}
    mkdir -p "$work/tree/$(dirname "$from")" "$work/tree/$(dirname "$to")"
    touch "$work/tree/$to"
    printf '#include "%s"\n' "$to" >> "$work/tree/$from"
  done
  set +e
  out=$(python3 "$check" "$work/tree" a)
  got=$?
  set -e
  if [ "$got" != "$status" ] || { [ -n "$words" ] && ! grep -qF "$words" <<< "$out"; }; then
    echo "FAIL $name: status $got (wanted $status)"
    echo "$out"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "unit loop check: all cases as expected"
exit "$failed"
