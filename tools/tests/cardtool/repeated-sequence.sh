#!/usr/bin/env bash
# One bit cleared in a block's sequence number makes it repeat the number of
# another file's header in another sector. On a fresh 1 MB card A and B of
# 40,000 bytes and C of 3,000 fill sector 4 (sequence numbers 1 to 63, A's
# header 1) and go on in sector 5; the byte at 0x50090 is the low byte of
# the sequence number of sector 5's block 2 (0x41, a block of B). Cleared
# to 0x01 it repeats A's header's. ls and put leave A, B and C where they
# are: ls writes nothing, put adds its file, and with the bit back B reads
# whole again. The image file starts with a 16-byte head.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
python3 -c "
import sys
for name, n, seed in (('A', 40000, 1), ('B', 40000, 2), ('C', 3000, 3), ('C2', 3000, 4)):
    open(name, 'wb').write(bytes((i * 7 + seed * 13 + i // 251) & 255 for i in range(n)))
"
at=$((16 + 0x50090))
setbyte() { printf "\\$(printf '%03o' "$1")" | dd of=card.img bs=1 seek="$at" conv=notrunc 2> /dev/null; }
"$tool" card.img format > /dev/null
for f in A B C; do "$tool" card.img put "$f" > /dev/null; done
echo "byte at 0x50090: $(od -An -tx1 -j "$at" -N1 card.img | tr -d ' ')"
setbyte 1
cp card.img damaged.img
echo "-- ls"
"$tool" card.img ls; echo "exit $?"
cmp -s card.img damaged.img && echo "image unchanged by ls"
echo "-- put"
"$tool" card.img put C2; echo "exit $?"
"$tool" card.img ls
for f in A C C2; do
  "$tool" card.img get "$f" back > /dev/null && cmp -s "$f" back && echo "$f reads back whole"
done
echo "-- the bit back"
setbyte 0x41
"$tool" card.img ls
for f in A B C C2; do
  "$tool" card.img get "$f" back > /dev/null && cmp -s "$f" back && echo "$f reads back whole"
done
