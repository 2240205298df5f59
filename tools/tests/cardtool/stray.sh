#!/usr/bin/env bash
# A card with stray programmed bytes (one byte ANDed with 0xDD) in the free
# blocks a put is about to take: the put goes round them and the file reads
# back whole, or it fails and says so; never "put" over a file that does not
# read. On a fresh 1 MB card the first file takes blocks 1 (header) and 2
# (data) of sector 4; the next file's header goes to block 3 and its data to
# the blocks after. Blocks are 1024 bytes, and the image file starts with a
# 16-byte head.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
head -c 300 /dev/zero | tr '\0' 'a' > first.cod
head -c 3000 /dev/zero | tr '\0' 'b' > two.cod
# stray <block> <byte>: ANDs that byte of sector 4 with 0xDD.
stray() {
  local at=$((16 + 0x40000 + $1 * 1024 + $2)) old
  old=$(od -An -tu1 -j "$at" -N1 card.img | tr -d ' ')
  printf "\\$(printf '%03o' $((old & 0xDD)))" | dd of=card.img bs=1 seek="$at" conv=notrunc 2> /dev/null
}
for places in "3:10" "4:0" "4:100" "5:700" "6:900" "4:100 5:100 6:100"; do
  echo "-- stray bytes at $places"
  "$tool" card.img format > /dev/null 2>&1
  "$tool" card.img put first.cod > /dev/null 2>&1
  for p in $places; do stray "${p%%:*}" "${p##*:}"; done
  "$tool" card.img put two.cod 2>&1 | sed "s|$tmp|@TMP@|g"; echo "exit ${PIPESTATUS[0]}"
  "$tool" card.img ls 2>&1
  if "$tool" card.img get two.cod back.cod > /dev/null 2>&1; then
    cmp -s two.cod back.cod && echo "two.cod reads back whole" || echo "two.cod reads back CHANGED"
  fi
  "$tool" card.img get first.cod back.cod > /dev/null 2>&1 && cmp -s first.cod back.cod && echo "first.cod whole"
  rm -f back.cod card.img
done
