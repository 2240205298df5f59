#!/usr/bin/env bash
# scripts/fuzz-all.sh answers for its targets: 0 when every one passed, 1
# when any failed or is missing, with each target's summary line shown
# either way. Stubs stand for the libFuzzer programs: one that passes, one
# that fails on its first input.
#   fuzz-all-test.sh SOURCE_ROOT
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fuzz"
printf '#!/bin/sh\necho "stat::number_of_executed_units: 5"\n' > "$work/fuzz/fuzz_good"
printf '#!/bin/sh\necho "==1== ERROR: libFuzzer: deadly signal"\nexit 1\n' > "$work/fuzz/fuzz_bad"
chmod +x "$work/fuzz/fuzz_good" "$work/fuzz/fuzz_bad"

# name | targets (none: every one built) | status | summary lines wanted
cases=(
  "every one passes|good|0|good: 5 runs"
  "one fails|good bad|1|good: 5 runs,bad: 0 runs in 60 s, 1 rounds, 1 failing"
  "every one built|  |1|good: 5 runs,bad: 0 runs"
  "one is missing|good none|1|good: 5 runs"
)
failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name targets status words <<< "$row"
  read -ra names <<< "$targets"
  set +e
  out=$(FUZZ_BUILD_DIR="$work" FUZZ_MAX_FAILURES=1 bash "$root/scripts/fuzz-all.sh" 60 2 "${names[@]}" 2>&1)
  got=$?
  set -e
  missing=
  IFS=',' read -ra lines <<< "$words"
  for w in "${lines[@]}"; do
    grep -qF "$w" <<< "$out" || missing="$missing [$w]"
  done
  if [ "$got" != "$status" ] || [ -n "$missing" ]; then
    echo "FAIL $name: status $got (wanted $status), missing:$missing"
    echo "$out"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "fuzz-all.sh: every case passed"
exit "$failed"
