#!/usr/bin/env bash
# Runs one golden case of a command-line tool: the arguments in <case>/args
# (one a line; @DATA@ is the test data folder, @TMP@ a fresh scratch folder),
# then compares standard output with <case>/expected and the exit code with
# <case>/status (0 when missing).
set -uo pipefail
tool=$1 case=$2 data=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
args=()
while IFS= read -r line || [ -n "$line" ]; do
  line=${line//@DATA@/$data}
  line=${line//@TMP@/$tmp}
  args+=("$line")
done < "$case/args"
"$tool" "${args[@]}" > "$tmp/.out" 2> "$tmp/.err"
status=$?
want=0
[ -f "$case/status" ] && want=$(cat "$case/status")
ok=1
if [ "$status" != "$want" ]; then
  echo "exit code $status, expected $want"; ok=0
fi
if [ -f "$case/expected" ]; then
  sed "s|$tmp|@TMP@|g; s|$data|@DATA@|g" "$tmp/.out" > "$tmp/.norm"
  if ! diff -u "$case/expected" "$tmp/.norm"; then ok=0; fi
fi
if [ $ok = 0 ]; then
  echo "--- standard error:"; cat "$tmp/.err"; exit 1
fi
echo "golden case $(basename "$case") passed"
