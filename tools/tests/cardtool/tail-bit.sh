#!/usr/bin/env bash
# One bit cleared past the size of a file's last block (the pad byte of an
# odd size, and a byte further on) leaves the file's bytes and check word
# intact, and no longer size the block's bytes allow gives that check word:
# ls lists it sound and get reads it whole. A size a bit short leaves the
# file's own bytes past it, where the check word also holds for the longer
# size: refused. On a fresh 1 MB card (sectors of 64 KiB, blocks of 1 KiB)
# the file's header is block 1 of sector 4 (0x40000), its data blocks 2 to
# 4; its size is bytes 60 to 63 of the header. The places are read here
# from the card's bytes; the image file starts with a 16-byte head.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
python3 -c "import random; r = random.Random(5); open('f.cod', 'wb').write(bytes(r.randrange(256) for _ in range(3001)))"
"$tool" card.img format > /dev/null
"$tool" card.img put f.cod f 2>&1
cp card.img clean.img
clear() { # offset-in-card bit
python3 - "$1" "$2" <<'PY'
import sys
at, bit = int(sys.argv[1], 0), int(sys.argv[2])
card = bytearray(open('card.img', 'rb').read())
HEAD, BASE, BLOCK = 16, 0x40000, 1024
size = int.from_bytes(card[HEAD + BASE + BLOCK + 60:HEAD + BASE + BLOCK + 64], 'big')
print('size %d; byte %#x was %#04x' % (size, at, card[HEAD + at]))
card[HEAD + at] &= ~(1 << bit) & 0xFF
open('card.img', 'wb').write(card)
PY
}
for place in "$((0x40000 + 4 * 1024 + 953)) 7" "$((0x40000 + 4 * 1024 + 1000)) 0"; do
  cp clean.img card.img
  echo "-- a bit past the size: $place"
  clear $place
  "$tool" card.img ls 2>&1
  "$tool" card.img get f back 2>&1 && { cmp -s f.cod back && echo "the bytes of f.cod" || echo "OTHER bytes"; }
done
echo "-- the size a bit short (3001 - 8)"
cp clean.img card.img
clear $((0x40000 + 1024 + 63)) 3
"$tool" card.img ls 2>&1
"$tool" card.img get f back 2>&1; echo "exit $?"
