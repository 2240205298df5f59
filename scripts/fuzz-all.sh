#!/usr/bin/env bash
# Runs fuzz targets one after another for a given time each, a few at once:
#   scripts/fuzz-all.sh <seconds> [jobs] [targets...]
# (every target of build-fuzz/fuzz when none is named; 3 at once unless
# told). Each run goes through scripts/fuzz.sh with FUZZ_KEEP_GOING=1 and
# logs to <build>/fuzz-logs/<target>.log; the last line of each log sums it
# up. Exits 1 when any target failed (an input failed, or it did not run).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: $0 <seconds> [jobs] [targets...]}
jobs=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
build=${FUZZ_BUILD_DIR:-build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for b in "$build"/fuzz/fuzz_*; do
    name=$(basename "$b")
    [ -x "$b" ] && [ -f "$b" ] && [ "$name" != fuzz_seeds ] && targets+=("${name#fuzz_}")
  done
fi
logs=$build/fuzz-logs
mkdir -p "$logs"
# Each run answers with fuzz.sh's status (as 0 or 1, which xargs sums up
# as 123), not with that of the tail that shows its summary.
status=0
printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} bash -c \
    'rc=0; FUZZ_KEEP_GOING=1 scripts/fuzz.sh "$1" "$2" > "$3/$1.log" 2>&1 || rc=$?
     tail -n 1 "$3/$1.log"; [ "$rc" -eq 0 ]' _ {} "$seconds" "$logs" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzz-all.sh: a target failed (see $logs)" >&2
  exit 1
fi
