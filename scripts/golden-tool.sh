#!/usr/bin/env bash
# Runs one golden case of a command-line tool: the arguments in <case>/args
# (one a line; @DATA@ is the test data folder, @TMP@ a fresh scratch folder),
# then compares standard output with <case>/expected and the exit code with
# <case>/status (0 when missing). Optional, where a case has them:
# <case>/stderr, the expected standard error; <case>/leftover, the names of
# the files the tool leaves in @TMP@ (one a line, sorted); <case>/out/<name>,
# the expected bytes of the leftover file <name>.
set -uo pipefail
tool=$1 case=$2 data=$3
tmp=$(mktemp -d)
own=$(mktemp -d)
trap 'rm -rf "$tmp" "$own"' EXIT
args=()
while IFS= read -r line || [ -n "$line" ]; do
  line=${line//@DATA@/$data}
  line=${line//@TMP@/$tmp}
  args+=("$line")
done < "$case/args"
"$tool" "${args[@]}" > "$own/out" 2> "$own/err"
status=$?
want=0
[ -f "$case/status" ] && want=$(cat "$case/status")
ok=1
if [ "$status" != "$want" ]; then
  echo "exit code $status, expected $want"; ok=0
fi
if [ -f "$case/expected" ]; then
  sed "s|$tmp|@TMP@|g; s|$data|@DATA@|g" "$own/out" > "$own/norm"
  if ! diff -u "$case/expected" "$own/norm"; then ok=0; fi
fi
if [ -f "$case/stderr" ]; then
  sed "s|$tmp|@TMP@|g; s|$data|@DATA@|g" "$own/err" > "$own/errnorm"
  if ! diff -u "$case/stderr" "$own/errnorm"; then echo "(standard error)"; ok=0; fi
fi
if [ -f "$case/leftover" ]; then
  (cd "$tmp" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort) > "$own/left"
  if ! diff -u "$case/leftover" "$own/left"; then echo "(files left in @TMP@)"; ok=0; fi
fi
if [ -d "$case/out" ]; then
  for f in "$case"/out/*; do
    name=$(basename "$f")
    if ! cmp -s "$f" "$tmp/$name"; then echo "leftover file $name differs"; ok=0; fi
  done
fi
if [ $ok = 0 ]; then
  echo "--- standard error:"; cat "$own/err"; exit 1
fi
echo "golden case $(basename "$case") passed"
