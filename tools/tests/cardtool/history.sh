#!/usr/bin/env bash
# A card with a history made by cardtool alone, as a user makes one: 13
# sectors of 8 KiB (1 KiB blocks), files of random bytes and files of
# structure (zeros, one byte value, 0xFF, a 32-byte record repeated) put,
# put again over their names, removed, and put until "Flash card is full".
# The card's bytes are then read here, independently of the tool: the
# files' headers and index slots, the block tables, and the check word
# spelled out. One bit is cleared in the sequence number of a data block of
# one file so that it repeats the number of a block of another file that
# it lies ahead of on the card, where both blocks give the other file's
# check word and differ: nothing tells which is the other file's own. ls
# lists both files as damaged and get refuses them; every other file reads
# back as it was put.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
python3 - "$tool" <<'PY'
import os, random, subprocess, sys
tool = sys.argv[1]
SECTOR, BLOCK, HEAD = 8192, 1024, 16

def run(*args):
    p = subprocess.run([tool, 'card.img', *args], capture_output=True, text=True)
    return p.returncode, (p.stdout + p.stderr).replace(os.getcwd() + '/', '')

def content(kind, n, seed):
    r = random.Random(seed)
    if kind == 'random':
        return bytes(r.randrange(256) for _ in range(n))
    if kind == 'zeros':
        return bytes(n)
    if kind == 'constant':
        return bytes([0x40 + seed % 64]) * n
    if kind == 'erased':
        return b'\xff' * n
    record = bytes(r.randrange(256) for _ in range(32))
    return (record * (n // 32 + 1))[:n]

run('format', str(0x40000 + 13 * SECTOR), str(SECTOR))
kinds = ['zeros', 'random', 'records', 'constant', 'random', 'erased']
put, full = {}, 0
for i in range(48):
    name = 'y%02d' % (i % 17)
    data = content(kinds[i % 6], 500 + (i * 1733) % 5200, i)
    open('data', 'wb').write(data)
    rc, out = run('put', 'data', name, '--overwrite')
    if rc == 0:
        put[name] = data
    elif 'Flash card is full' in out:
        full += 1
        for old in sorted(put)[:2]:
            run('rm', old)
            del put[old]
    if i % 5 == 4 and len(put) > 3:
        old = sorted(put)[2]
        run('rm', old)
        del put[old]
print('history: %d files on the card, %d puts ended "Flash card is full"' % (len(put), full))

card = bytearray(open('card.img', 'rb').read())
b = card[HEAD:]
u32 = lambda at: int.from_bytes(b[at:at + 4], 'big')

def checkword(data):
    if len(data) % 2:
        data = data + b'\xff'
    a = c = 0
    for i in range(0, len(data), 2):
        w = data[i] << 8 | data[i + 1]
        a = ((a << 1 | a >> 15) & 0xFFFF) ^ w
        c ^= w
    return a << 16 | c

# Blocks in use of valid sectors, by type and number, in card order.
blocks = []
for s in range(0x40000 // SECTOR, len(b) // SECTOR):
    if b[s * SECTOR:s * SECTOR + 2] != b'\xa3\x3a':
        continue
    for e in range(1, SECTOR // BLOCK):
        entry = s * SECTOR + 128 + 6 * e
        if b[entry] == 0x0F:
            blocks.append((b[entry + 5], u32(entry + 1), s * SECTOR + e * BLOCK, entry))
data_at = {seq: (at, entry) for t, seq, at, entry in blocks if t == 0xF0}
files = {}
for t, seq, at, entry in blocks:
    if t == 0xCC:
        name = bytes(b[at:at + 32]).rstrip(b'\0').decode()
        size, cksum = u32(at + 60), u32(at + 56)
        numbers = [u32(at + 64 + 4 * i) for i in range((size + BLOCK - 1) // BLOCK)]
        files[name] = (numbers, size, cksum)
assert sorted(files) == sorted(put), (sorted(files), sorted(put))

def fault():
    for f, (fnums, _, _) in sorted(files.items()):
        for x in fnums:
            xat, xentry = data_at[x]
            for bit in range(32):
                y = x & ~(1 << bit)
                for g, (gnums, size, cksum) in sorted(files.items()):
                    if g == f or y not in gnums or y == x:
                        continue
                    i = gnums.index(y)
                    n = min(BLOCK, size - i * BLOCK)
                    yat = data_at[y][0]
                    if xat > yat or b[xat:xat + n] == b[yat:yat + n]:
                        continue
                    if i == len(gnums) - 1 and any(c != 0xFF for c in b[xat + n:xat + BLOCK]):
                        continue
                    other = bytearray(put[g])
                    other[i * BLOCK:i * BLOCK + n] = b[xat:xat + n]
                    if checkword(bytes(other)) == cksum:
                        return f, g, xentry, bit
    return None

found = fault()
if not found:
    sys.exit('no such bit on this card')
f, g, xentry, bit = found
card[HEAD + xentry + 4 - bit // 8] &= ~(1 << bit % 8) & 0xFF
open('card.img', 'wb').write(card)
print('bit %d of a number of a block of %s cleared: it repeats that of a block of %s' % (bit, f, g))
print(run('ls')[1], end='')
for name in sorted(put):
    rc, out = run('get', name, 'back')
    if rc == 0:
        same = open('back', 'rb').read() == put[name]
        print('%s: %s' % (name, 'reads back as put' if same else 'READ WHOLE WITH OTHER BYTES'))
    else:
        print('%s: refused: %s' % (name, out.strip()))
PY
