#!/usr/bin/env python3
"""Writes one board record and one carving record of every version the
readers accept, from the layout alone: no code of the program is used.

    python3 tests/data/project/versions/make.py tests/data/project/versions

Everything is big-endian. Texts are a u16 byte count and UTF-8 (FF FF: no
text); reals are texts in "%.10g"; lengths are the marker 7F FF and a real.
A record is its magic and version (two u16), then a u32 tag: objects are
numbered from 0 in the order they first appear in the stream, and a number
met again names the object read before. A protected section runs a digest
over its plain bytes and XORs them with a shift register's keystream seeded
from the key text before it; the Base32 digits of the digest close it.
"""
import math
import os
import struct
import sys

ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ"  # the digit v is ALPHABET[v]

BOARD_KEY = "85DEKHMM58"
CARVING_KEY = "84GUEVK95H"


def base32(value):
    """The digits of a non-negative number, without leading zero digits."""
    digits = ""
    while True:
        digits = ALPHABET[value & 31] + digits
        value >>= 5
        if not value:
            return digits


class Digest:
    """MD5, except that the bit count goes to bytes 55 to 62 of the last
    block: after the 80 marker when it fits (over it for 55 bytes), else in
    a block of its own that keeps the marker of a 63-byte tail at 63."""

    S = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4
    K = [int(abs(math.sin(i + 1)) * 2**32) & 0xFFFFFFFF for i in range(64)]

    def __init__(self):
        self.data = bytearray()

    def update(self, data):
        self.data += data

    def block(self, state, chunk):
        a, b, c, d = state
        m = [int.from_bytes(chunk[4 * i:4 * i + 4], "little") for i in range(16)]
        for i in range(64):
            if i < 16:
                f, g = (b & c) | (~b & d), i
            elif i < 32:
                f, g = (d & b) | (~d & c), (5 * i + 1) % 16
            elif i < 48:
                f, g = b ^ c ^ d, (3 * i + 5) % 16
            else:
                f, g = c ^ (b | ~d), (7 * i) % 16
            f = (f + a + self.K[i] + m[g]) & 0xFFFFFFFF
            a, d, c = d, c, b
            b = (b + ((f << self.S[i]) | (f >> (32 - self.S[i])))) & 0xFFFFFFFF
        return [(x + y) & 0xFFFFFFFF for x, y in zip(state, (a, b, c, d))]

    def hexdigest(self):
        state = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]
        whole = len(self.data) // 64 * 64
        for i in range(0, whole, 64):
            state = self.block(state, self.data[i:i + 64])
        n = len(self.data) - whole
        last = bytearray(self.data[whole:]) + b"\x80" + bytes(63 - n)
        if n > 55:
            state = self.block(state, last)
            last[:n] = bytes(n)
        last[55:63] = (len(self.data) * 8).to_bytes(8, "little")
        state = self.block(state, last)
        return "".join(x.to_bytes(4, "little").hex() for x in state)


def seed_of(key):
    """A key text is the form digit (6), one packet of seven digits and two
    check digits; the packet c gives the seed c^e mod n minus 5."""
    assert ALPHABET.index(key[0]) == 6
    packet = 0
    for ch in key[1:8]:
        packet = packet * 32 + ALPHABET.index(ch)
    return pow(packet, 3127984597, 6808018999) - 5


class Scrambler:
    """A 32-bit register: each step shifts it right by one and feeds bit 0
    XOR bit 3 into bit 31; the new bit 0 is the next keystream bit, the
    first bit of a byte its most significant."""

    def __init__(self, seed):
        self.reg = seed

    def byte(self, b):
        key = 0
        for _ in range(8):
            feed = (self.reg ^ (self.reg >> 3)) & 1
            self.reg = (self.reg >> 1) | (feed << 31)
            key = (key << 1) | (self.reg & 1)
        return b ^ key


class Stream:
    def __init__(self):
        self.out = bytearray()
        self.tags = 0
        self.digests = []
        self.scramblers = []

    def raw(self, data):
        for d in self.digests:
            d.update(data)
        for s in self.scramblers:
            data = bytes(s.byte(b) for b in data)
        self.out += data
        return self

    def byte(self, v):
        return self.raw(bytes([v]))

    def short(self, v):
        return self.raw(struct.pack(">H", v & 0xFFFF))

    def int(self, v):
        return self.raw(struct.pack(">I", v & 0xFFFFFFFF))

    def text(self, t):
        if t is None:
            return self.short(0xFFFF)
        e = t.encode()
        return self.short(len(e)).raw(e)

    def real(self, v):
        return self.text("%.10g" % v)

    def length(self, v):
        return self.short(0x7FFF).real(v)

    def head(self, magic, version):
        """A record's magic, version and the tag of a new object."""
        self.short(magic).short(version)
        return self.newtag()

    def newtag(self):
        self.int(self.tags)
        self.tags += 1
        return self

    def digest_on(self):
        self.digests.append(Digest())

    def checksum(self):
        digest = self.digests.pop()
        self.text(base32(int(digest.hexdigest(), 16)))

    def scramble(self, key):
        self.text(key)
        self.scramblers.append(Scrambler(seed_of(key)))

    def unscramble(self):
        self.scramblers.pop()

    # Solver variables (magic 22E4): type 1 a point, 0 a value; flags 2 sticky.
    def point(self, x, y, flags=0):
        return self.head(0x22E4, 1).byte(1).int(flags).length(x).length(y)


# ------------------------------------------------------------------ board

# A board without carvings: version 1 to 3 in inches at 100 cells an inch,
# later ones in centimetres at 40 cells; 300 x 200 x 20 cells.
def board(version):
    s = Stream()
    s.raw(b"QELB").short(1).byte(0)  # project file header, no properties
    s.digest_on()
    s.head(0x1E58, version)
    if version >= 5:
        s.scramble(BOARD_KEY)
    s.int(0).text("version %d" % version)  # flags, name
    if version >= 4:
        s.byte(1)  # centimetres
    s.short(40 if version >= 4 else 100).short(0)
    s.int(300).int(200).int(20)
    if version >= 5:
        s.text("AUTHER").text("WNER2").text("BZARD").text(None)
        s.short(7).short(3).text("maple")  # number, finish, skin
        if version >= 14:
            s.text("walnut").real(0.125)  # core texture, first transition
        if version >= 16:
            s.real(0.5)  # second transition
    if version >= 6:
        s.short(4).short(2).short(40000)  # tabs, spacing, tab height
    if version >= 15:
        s.int(12)  # part-off depth
    for _ in range(6):
        s.int(0)  # no carvings on faces 0 to 5
    for _ in range(6):
        s.int(0)  # reserved
    if version == 1:
        s.int(0)  # no legacy constraints
    if version >= 12:
        s.int(0)  # no tracing image
    if version >= 2:
        # The anchors, named by new tags: three a face up to version 8,
        # seven a face from 9 (without the board origin in 9).
        anchors = 18 if version <= 8 else 42 if version == 9 else 43
        for _ in range(anchors):
            s.newtag()
        s.head(0x4A88, 1).int(0)  # constraint list: the zero value's tag, none
    if version >= 5:
        s.unscramble()
        s.checksum()
    return bytes(s.out)


# ---------------------------------------------------------------- carving

def vertex(s, x, y):
    """An outline point (version 8): line, corner, x and y free; its two
    control points at 0."""
    s.head(0x38E9, 8).byte(1).int(0x3).int(0).point(x, y, 2)
    s.byte(1).byte(1).byte(0)
    s.point(0, 0).length(0).length(0).point(0, 0).length(0).length(0)


def old_vertex(s, version, x, y, bezier=None):
    """An outline point (line, corner, x and y free) of an older version:
    its position two ints (1), two lengths (2), else a point record, whose
    flags are 0 (not sticky); the control points stored as offsets alone
    for a Bezier point of version 6, as points with offsets from 7."""
    form = 6 if bezier else 1
    s.head(0x38E9, version).byte(1).int(0x3).int(0)
    if version == 1:
        s.int(x).int(y)
    elif version == 2:
        s.length(x).length(y)
    else:
        s.point(x, y, 0)
    s.byte(form).byte(1).byte(0)
    if version == 6 and bezier:
        for value in bezier:
            s.length(value)
    elif version >= 7:
        prev_x, prev_y, next_x, next_y = bezier or (0, 0, 0, 0)
        # A point record, then its coordinates again (these count).
        s.point(prev_x, prev_y).length(prev_x).length(prev_y)
        s.point(next_x, next_y).length(next_x).length(next_y)


# A version-2 carving (no key, no scrambler) of three points whose records
# are of vertex version `version`; the middle one is a Bezier point with
# control offsets (-5, 2) and (4, -3) where the version stores them (6 on).
def carving_with_vertices(version):
    s = Stream()
    s.head(0x637D, 2)
    s.byte(2).int(F1_AUTO_CLOSE | F1_NAME).int(0).short(0)  # outline, flags, angle
    s.byte(2).byte(1).byte(0)  # outline, merge, no mirror
    s.int(3)
    old_vertex(s, version, 10, 10)
    old_vertex(s, version, 50, 10, (-5, 2, 4, -3) if version >= 6 else None)
    old_vertex(s, version, 50, 40)
    s.int(0)  # zones
    s.head(0x7E66, 3).int(0xE00).length(40).length(60).int(0)
    s.short(1).short(3).short(1).length(0).length(0)
    s.head(0x15B2, 1).int(0).text('1/8" Straight').byte(0).real(0.125).short(0)
    s.text("vertices %d" % version)
    return bytes(s.out)


F1_AUTO_CLOSE = 1 << 3
F1_OPT_LEVEL = 1 << 9
F1_CUT_INNER = 1 << 15
F1_NAME = 1 << 18
F1_CLIP_TYPE = 1 << 21
F1_CUT_SIZE = 1 << 22
F1_DRAFT = 1 << 23
F1_FEATHER = 1 << 7
F1_TABS = (1 << 27) | (1 << 28) | (1 << 29) | (1 << 31)
F2_NO_FLOOR_FEATHER = 1 << 2


# A closed vector outline of three points with every short field; version 1
# is a region, whose depth was stored as a percentage.
def carving(version):
    s = Stream()
    s.head(0x637D, version)
    if version >= 3:
        s.digest_on()
        s.scramble(CARVING_KEY)
    f1 = (F1_AUTO_CLOSE | F1_OPT_LEVEL | F1_CUT_INNER | F1_NAME | F1_CLIP_TYPE | F1_CUT_SIZE
          | F1_DRAFT | F1_FEATHER | F1_TABS)
    s.byte(2).int(f1).int(F2_NO_FLOOR_FEATHER).short(0)  # outline, flags, angle
    s.byte(3 if version == 1 else 2).byte(1).byte(0)  # region or outline, merge, no mirror
    s.byte(2)  # cut size
    s.int(3)
    for x, y in ((10, 10), (50, 10), (50, 40)):
        vertex(s, x, y)
    s.int(0)  # zones
    # The cut: tabs, pass depths and the cut-out bit, no bit; depth 40,
    # rise 60. The cut-out bit is the standard 1/8 in straight bit (kind 0,
    # size 0.125 in, angle 0).
    s.head(0x7E66, 3).int(0xE00).length(40).length(60).int(0)
    s.short(1).short(3).short(1).length(0).length(0)
    s.head(0x15B2, 1).int(0).text('1/8" Straight').byte(0).real(0.125).short(0)
    s.short(3).short(2).short(25)  # feather, draft level, optimisation level
    s.text("version %d" % version).byte(1)  # name, clip type
    s.short(2).short(10).short(20).short(5)  # tab profile, height, width, depth
    if version >= 3:
        if version >= 5:
            s.real(12.5).real(-3)  # tilts
        s.text("CARV")  # reserved identifier
        if version >= 4:
            s.int(2).text("kept").text("two")
        else:
            s.text("kept")
        s.unscramble()
        s.checksum()
    return bytes(s.out)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for v in range(1, 19):
        with open(os.path.join(out, "board-v%02d.mpc" % v), "wb") as f:
            f.write(board(v))
    for v in range(1, 10):
        with open(os.path.join(out, "carving-v%d.bin" % v), "wb") as f:
            f.write(carving(v))
    for v in range(1, 9):
        with open(os.path.join(out, "vertices-v%d.bin" % v), "wb") as f:
            f.write(carving_with_vertices(v))


if __name__ == "__main__":
    main()
