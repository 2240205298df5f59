#!/usr/bin/env bash
# One bit cleared in a file's name ("y00", 0x79, becomes "x00", 0x78) leaves
# two files of one name and type on the card. Nothing tells which is the
# x00 that was put: ls lists both as damaged, and get, rm and put
# --overwrite refuse the name with words, never take either; the image is
# left as it was. The header is found here from the card's bytes (the
# name at the start of a header block of the first file-system sector),
# independently of the tool; the image file starts with a 16-byte head.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
head -c 3000 /dev/zero | tr '\0' 'x' > x.cod
head -c 10321 /dev/zero | tr '\0' 'y' > y.cod
head -c 700 /dev/zero | tr '\0' 'o' > other.cod
same() { cmp -s "$1" "$2" && echo "$3: the bytes of $1" || echo "$3: OTHER bytes than $1"; }
"$tool" card.img format > /dev/null
"$tool" card.img put x.cod x00 2>&1
"$tool" card.img put y.cod y00 2>&1
"$tool" card.img put other.cod other 2>&1
python3 - <<'PY'
card = bytearray(open('card.img', 'rb').read())
HEAD, SECTOR, BLOCK = 16, 0x10000, 1024
first = HEAD + 4 * SECTOR
for e in range(1, SECTOR // BLOCK):
    entry = first + 128 + 6 * e
    at = first + e * BLOCK
    if card[entry] == 0x0F and card[entry + 5] == 0xCC and card[at:at + 4] == b'y00\0':
        card[at] &= 0xFE
        print('bit 0 of the first name byte of the header in block %d cleared: y00 now reads x00' % e)
        break
open('card.img', 'wb').write(card)
PY
cp card.img before.img
"$tool" card.img ls 2>&1
"$tool" card.img get x00 back 2>&1; echo "exit $?"
"$tool" card.img rm x00 2>&1; echo "exit $?"
"$tool" card.img put --overwrite other.cod x00 2>&1; echo "exit $?"
"$tool" card.img put other.cod x00 2>&1; echo "exit $?"
cmp -s card.img before.img && echo "image unchanged"
"$tool" card.img get y00 back 2>&1; echo "exit $?"
"$tool" card.img get other back 2>&1 && same other.cod back "get other"
"$tool" card.img rm other 2>&1; echo "exit $?"
"$tool" card.img ls 2>&1
