#!/usr/bin/env bash
# Runs one fuzz target for a given time under AddressSanitizer and
# UndefinedBehaviorSanitizer:
#   scripts/fuzz.sh <target> <seconds> [more libFuzzer options]
# <target> is the part after "fuzz_" (fio, pattern, program ...). The targets
# come from the "fuzz" preset (cmake --preset fuzz && cmake --build --preset
# fuzz), or from $FUZZ_BUILD_DIR. The corpus starts from seeds the project's
# own writers make (fuzz_seeds), the target's regression inputs and its test
# fixtures, and grows in <build>/fuzz-corpus/<target>; inputs that fail are
# kept in <build>/fuzz-artifacts/<target>/; with FUZZ_KEEP_GOING the log of
# the latest round stays in <build>/fuzz-logs/<target>.round.
#
# Per input: at most $FUZZ_TIMEOUT seconds (10), $FUZZ_RSS_MB resident
# (2048) and $FUZZ_MALLOC_MB in one allocation (1024). FUZZ_KEEP_GOING=1
# starts again after a failing input until the time is up, to learn
# everything a run finds, and sums the runs of every round.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 <target> <seconds> [libFuzzer options]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
build=${FUZZ_BUILD_DIR:-build-fuzz}
bin=$build/fuzz/fuzz_$target
if [ ! -x "$bin" ]; then
  echo "$bin is missing: cmake --preset fuzz && cmake --build --preset fuzz --target fuzz_$target" >&2
  exit 1
fi

corpus=$build/fuzz-corpus/$target
artifacts=$build/fuzz-artifacts/$target
logs=$build/fuzz-logs
mkdir -p "$corpus" "$artifacts" "$logs"

# Seeds: written fresh by the project's writers, plus regression inputs and
# the fixtures of the target's topic.
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
if [ -x "$build/fuzz/fuzz_seeds" ]; then
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seeds" "$seeds" > /dev/null
fi
mkdir -p "$seeds/$target"
[ -d "fuzz/regressions/$target" ] && cp fuzz/regressions/"$target"/* "$seeds/$target/" 2>/dev/null || true
case $target in
  program) cp tests/data/cutprogram/*.cut "$seeds/$target/" 2>/dev/null || true ;;
  imageimport) cp tests/data/pictures/* "$seeds/$target/" 2>/dev/null || true ;;
esac

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Leaks that are not ours (libraries' caches kept for the process's life)
# are named there; without it every run would end as a failure.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
# A target that reads a sequence of commands searches long sequences from
# the start: libFuzzer's own length control would keep its inputs a few
# bytes long for hours (fuzz_canvasops reads 12 commands, 25 bytes).
lengths=()
case $target in
  canvasops) lengths=(-max_len=25 -len_control=0) ;;
esac
run() {
  "$bin" "$corpus" "$seeds/$target" \
    "${lengths[@]}" \
    -max_total_time="$1" \
    -timeout="${FUZZ_TIMEOUT:-10}" \
    -rss_limit_mb="${FUZZ_RSS_MB:-2048}" \
    -malloc_limit_mb="${FUZZ_MALLOC_MB:-1024}" \
    -artifact_prefix="$artifacts/" \
    -print_final_stats=1 \
    "${@:2}"
}

if [ "${FUZZ_KEEP_GOING:-0}" != 1 ]; then
  run "$seconds" "$@"
  exit $?
fi
# Keep going: after a failing input (kept in the artifacts folder) start
# again with the time that is left; report the runs of every round.
end=$(( $(date +%s) + seconds ))
rounds=0 failures=0 total=0
while :; do
  left=$(( end - $(date +%s) ))
  [ "$left" -gt 0 ] || break
  log=$logs/$target.round
  status=0
  run "$left" "$@" 2>&1 | tee "$log" || status=$?
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ -z "$n" ]; then
    # A crash ends the run before its statistics: take the last status line
    # (none when it came first; the round still counts as failing).
    n=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
  fi
  total=$(( total + ${n:-0} ))
  rounds=$(( rounds + 1 ))
  [ "$status" -eq 0 ] && break
  failures=$(( failures + 1 ))
  # An input that fails while the corpus loads would end every round: the
  # corpus names its files by their SHA-1, as the artifacts end.
  newest=$(ls -t "$artifacts" 2>/dev/null | head -n 1)
  [ -n "$newest" ] && rm -f "$corpus/${newest##*-}"
  [ "$failures" -lt "${FUZZ_MAX_FAILURES:-100}" ] || break
done
echo "fuzz.sh: $target: $total runs in $seconds s, $rounds rounds, $failures failing inputs (see $artifacts)"
[ "$failures" -eq 0 ]
