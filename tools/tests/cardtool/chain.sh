#!/usr/bin/env bash
# Steps of cardtool chained through one card image: each step is a process of
# its own, as a user would run them. Prints what each step prints.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
img=$tmp/card.img
head -c 257 /dev/zero | tr '\0' 'a' > "$tmp/prog.cod"
"$tool" "$img" format
"$tool" "$img" df
"$tool" "$img" put "$tmp/prog.cod"
"$tool" "$img" put "$tmp/prog.cod" second.cod S
"$tool" "$img" ls
"$tool" "$img" get prog.cod "$tmp/back.cod"
cmp -s "$tmp/prog.cod" "$tmp/back.cod" && echo "same bytes"
"$tool" "$img" rm prog.cod
"$tool" "$img" ls
"$tool" "$img" get prog.cod "$tmp/x" || echo "exit $?"
echo nonsense > "$tmp/fw.duz"
"$tool" "$img" burn "$tmp/fw.duz" || echo "exit $?"
