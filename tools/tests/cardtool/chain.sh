#!/usr/bin/env bash
# Steps of cardtool chained through one card image: each step is a process of
# its own, as a user would run them. Prints what each step prints, standard
# error included (with the scratch folder shown as @TMP@).
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() {
  "$tool" "$@" 2>&1 | sed "s|$tmp|@TMP@|g"
  return "${PIPESTATUS[0]}"
}
img=$tmp/card.img
head -c 257 /dev/zero | tr '\0' 'a' > "$tmp/prog.cod"
run "$img" format
run "$img" df
run "$img" put "$tmp/prog.cod"
run "$img" put "$tmp/prog.cod" second.cod S
run "$img" ls
run "$img" get prog.cod "$tmp/back.cod"
cmp -s "$tmp/prog.cod" "$tmp/back.cod" && echo "same bytes"
run "$img" rm prog.cod
run "$img" ls
run "$img" get prog.cod "$tmp/x" || echo "exit $?"
echo nonsense > "$tmp/fw.duz"
run "$img" burn "$tmp/fw.duz" || echo "exit $?"
# Reading commands leave the image file itself alone (a write would replace
# it by a new file), and work on one that cannot be written.
before=$(stat -c '%i %s' "$img")
chmod a-w "$img"
run "$img" ls > /dev/null && run "$img" df > /dev/null
[ "$(stat -c '%i %s' "$img")" = "$before" ] && echo "image untouched by ls and df"
ls -A "$tmp"
