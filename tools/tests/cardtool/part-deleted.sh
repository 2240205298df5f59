#!/usr/bin/env bash
# A replace cut off by the power while it deleted the old file: two files
# named tray on the card, the new one whole, the old one part deleted (its
# last data block freed: its table entry marked dead, 00 over its state
# and the number's first byte). The state is made here from the card's
# bytes, independently of the tool: the new file is put as trax and its
# header renamed tray, and the old file's last block is marked dead (the
# image file starts with a 16-byte head). ls says which copy is which;
# get reads the whole one; put without --overwrite refuses the name; rm
# deletes the file the name means, and a second rm what the cut delete
# left. A put --overwrite on the same state replaces both copies.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
head -c 3000 /dev/zero | tr '\0' 'o' > old.cod
head -c 5000 /dev/zero | tr '\0' 'n' > new.cod
head -c 700 /dev/zero | tr '\0' 'x' > other.cod
same() { cmp -s "$1" "$2" && echo "$3: the bytes of $1" || echo "$3: OTHER bytes than $1"; }
"$tool" card.img format > /dev/null
"$tool" card.img put old.cod tray 2>&1
"$tool" card.img put other.cod other 2>&1
"$tool" card.img put new.cod trax 2>&1
python3 - <<'PY'
card = bytearray(open('card.img', 'rb').read())
HEAD, SECTOR, BLOCK = 16, 0x10000, 1024
first = HEAD + 4 * SECTOR
def entry(e): return first + 128 + 6 * e
def block(e): return first + e * BLOCK
headers = {bytes(card[block(e):block(e) + 4]): e for e in range(1, SECTOR // BLOCK)
           if card[entry(e)] == 0x0F and card[entry(e) + 5] == 0xCC}
old, new = headers[b'tray'], headers[b'trax']
card[block(new) + 3] = ord('y')
# The old file's index: its data numbers from byte 64 of its header.
numbers = [int.from_bytes(card[block(old) + 64 + 4 * i:block(old) + 68 + 4 * i], 'big') for i in range(3)]
last = [e for e in range(1, SECTOR // BLOCK)
        if int.from_bytes(card[entry(e) + 1:entry(e) + 5], 'big') == numbers[-1] and card[entry(e) + 5] == 0xF0][0]
card[entry(last)] = 0
card[entry(last) + 1] = 0
print('trax renamed tray (block %d); the last data block of the old tray (block %d) marked dead' % (new, last))
open('card.img', 'wb').write(card)
PY
cp card.img cut.img
"$tool" card.img ls 2>&1
"$tool" card.img get tray back 2>&1 && same new.cod back "get tray"
"$tool" card.img put other.cod tray 2>&1; echo "exit $?"
"$tool" card.img rm tray 2>&1; echo "exit $?"
"$tool" card.img ls 2>&1
"$tool" card.img get tray back 2>&1; echo "exit $?"
"$tool" card.img rm tray 2>&1; echo "exit $?"
"$tool" card.img ls 2>&1
"$tool" cut.img put --overwrite other.cod tray 2>&1; echo "exit $?"
"$tool" cut.img ls 2>&1
"$tool" cut.img get tray back 2>&1 && same other.cod back "get tray"
