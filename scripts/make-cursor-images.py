#!/usr/bin/env python3
"""Draws the program's mouse cursors and writes them as XPM images in C
(widgets/CursorImages.cpp). Run again after changing a drawing:

    python3 scripts/make-cursor-images.py > widgets/CursorImages.cpp

Each cursor is a black shape with a white halo on a transparent ground; a
few add greys or a colour. The sizes, colour counts and hot spots are fixed
by what the program expects of each cursor."""
import math

NONE, BLACK, WHITE = ' ', '.', '#'


class Canvas:
    def __init__(self, w=32, h=32):
        self.w, self.h = w, h
        self.px = [[NONE] * w for _ in range(h)]

    def set(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c=BLACK, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(width):
                for dy in range(width):
                    self.set(x + dx - (width - 1) / 2, y + dy - (width - 1) / 2, c)

    def circle(self, cx, cy, r, c=BLACK, width=1, a0=0, a1=360):
        steps = int(r * 16) + 8
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            for k in range(width):
                rr = r - k
                self.set(cx + rr * math.cos(a), cy + rr * math.sin(a), c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c, fill=False):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if fill or x in (x0, x1) or y in (y0, y1):
                    self.set(x, y, c)

    def polygon(self, pts, c):
        # even-odd fill of a closed polygon
        for y in range(self.h):
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= y + 0.5 < y1) or (y1 <= y + 0.5 < y0):
                    xs.append(x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(math.ceil(a - 0.5)), int(math.floor(b - 0.5)) + 1):
                    self.set(x, y, c)

    def halo(self, c=WHITE, of=None):
        """Gives every drawn pixel a one-pixel white outline."""
        of = of or {BLACK}
        add = []
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y][x] != NONE:
                    continue
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        xx, yy = x + dx, y + dy
                        if 0 <= xx < self.w and 0 <= yy < self.h and self.px[yy][xx] in of:
                            add.append((x, y))
        for x, y in add:
            self.px[y][x] = c


def arrow(cv, x, y):
    """The usual pointer with its tip at (x, y)."""
    pts = [(x, y), (x, y + 15), (x + 4, y + 11), (x + 7, y + 17), (x + 9, y + 16), (x + 6, y + 10), (x + 11, y + 10)]
    cv.polygon([(px + 0.5, py + 0.5) for px, py in pts], BLACK)


def magnifier(cv, glass=None):
    cv.circle(11, 11, 8, BLACK, 2)
    if glass:
        cv.disc(11, 11, 6, glass)
    cv.line(17, 17, 27, 27, BLACK, 3)


def arrowhead(cv, x, y, dx, dy, size=3):
    for i in range(size + 1):
        px, py = x - dx * i, y - dy * i
        for j in range(-i, i + 1):
            cv.set(px + dy * j, py + dx * j, BLACK)


def crosshair(cv):
    cv.line(16, 2, 16, 12)
    cv.line(16, 20, 16, 30)
    cv.line(2, 16, 12, 16)
    cv.line(20, 16, 30, 16)
    cv.set(16, 16, BLACK)


def plus(cv, x, y, r=3):
    cv.line(x - r, y, x + r, y, BLACK, 2)
    cv.line(x, y - r, x, y + r, BLACK, 2)


def minus(cv, x, y, r=3):
    cv.line(x - r, y, x + r, y, BLACK, 2)


def wand(cv):
    cv.line(9, 11, 26, 28, BLACK, 3)
    for dx, dy in ((0, -5), (0, 5), (-5, 0), (5, 0)):
        cv.line(6, 8, 6 + dx, 8 + dy)
    cv.line(3, 5, 4, 6)
    cv.line(9, 5, 8, 6)


def four_arrows(cv, cx, cy, r, head=3):
    cv.line(cx - r, cy, cx + r, cy, BLACK, 2)
    cv.line(cx, cy - r, cx, cy + r, BLACK, 2)
    arrowhead(cv, cx, cy - r - 1, 0, -1, head)
    arrowhead(cv, cx, cy + r + 1, 0, 1, head)
    arrowhead(cv, cx - r - 1, cy, -1, 0, head)
    arrowhead(cv, cx + r + 1, cy, 1, 0, head)


def draw(name):
    cv = Canvas()
    extra = {}
    if name == 'mag':
        magnifier(cv, 'a')
        extra = {'a': '#C0C0C0'}
    elif name == 'magminus':
        magnifier(cv)
        minus(cv, 11, 11)
    elif name == 'magplus':
        magnifier(cv)
        plus(cv, 11, 11)
    elif name == 'magzoom':
        magnifier(cv, 'a')
        cv.line(8, 11, 14, 11, 'b', 2)
        cv.line(11, 8, 11, 14, 'b', 2)
        extra = {'a': '#C0C0C0', 'b': '#2050C0'}
    elif name == 'mergeptr':
        arrow(cv, 3, 4)
        plus(cv, 22, 22, 4)
    elif name == 'badptr':
        arrow(cv, 3, 4)
        cv.circle(22, 22, 6, BLACK, 2)
        cv.line(18, 26, 26, 18, BLACK, 2)
    elif name == 'dropper':
        cv.line(8, 22, 20, 10, BLACK, 2)
        cv.line(18, 8, 24, 14, BLACK, 3)
        cv.disc(24, 8, 3, BLACK)
    elif name == 'movecursor':
        four_arrows(cv, 15, 15, 10)
    elif name == 'uparrowcursor':
        arrowhead(cv, 15, 6, 0, -1, 5)
        cv.line(15, 10, 15, 26, BLACK, 3)
    elif name == 'crosshair':
        crosshair(cv)
    elif name == 'crosshair_plus':
        crosshair(cv)
        plus(cv, 25, 25)
    elif name == 'crosshair_minus':
        crosshair(cv)
        minus(cv, 25, 25)
    elif name == 'magicwandtool':
        wand(cv)
        cv.set(6, 8, 'a')
        extra = {'a': '#FFD000'}
    elif name == 'magicwandtool_plus':
        wand(cv)
        cv.set(6, 8, 'a')
        plus(cv, 24, 14)
        cv.set(24, 14, 'b')
        extra = {'a': '#FFD000', 'b': '#20A020'}
    elif name == 'magicwandtool_minus':
        wand(cv)
        cv.set(6, 8, 'a')
        minus(cv, 24, 14)
        extra = {'a': '#FFD000'}
    elif name == 'filltool':
        cv.polygon([(8, 10), (20, 4), (27, 16), (15, 23)], BLACK)
        cv.line(8, 10, 4, 16, BLACK, 2)
        cv.line(4, 16, 2, 20, BLACK, 1)
    elif name == 'rotate':
        cv.circle(16, 16, 10, BLACK, 2, 30, 330)
        arrowhead(cv, 25, 11, 0, -1, 4)
        cv.set(16, 16, BLACK)
    elif name == 'pan_tilt':
        four_arrows(cv, 16, 16, 11)
        cv.circle(16, 16, 4, BLACK, 1)
    elif name == 'small_pan_tilt':
        four_arrows(cv, 16, 16, 6, 2)
        cv.disc(16, 16, 2, 'a')
        extra = {'a': '#808080'}
    elif name == 'queryselectcursor':
        crosshair(cv)
        cv.circle(25, 6, 3, BLACK, 1, 180, 360 + 90)
        cv.line(25, 9, 25, 11)
        cv.set(25, 13, BLACK)
    else:
        raise ValueError(name)
    cv.halo()
    return cv, extra


def tangent():
    """16 x 16 with 19 colours: a curve shaded along its length and its
    tangent line, hot spot at the top middle."""
    cv = Canvas(16, 16)
    shades = 'abcdefghijklmnopq'  # 17 shades + black + none = 19 colours
    pts = []
    for i in range(60):
        t = i / 59
        x = 1 + 14 * t
        y = 14 - 12 * math.sin(math.pi * t * 0.5)
        pts.append((x, y))
    for i, (x, y) in enumerate(pts):
        cv.set(x, y, shades[min(len(shades) - 1, i * len(shades) // len(pts))])
    cv.line(8, 0, 8, 3)
    cv.line(2, 4, 14, 4)
    extra = {}
    for k, ch in enumerate(shades):
        v = 40 + k * 12
        extra[ch] = '#%02X%02X%02X' % (v, v // 2, 255 - v)
    return cv, extra


IMAGES = [
    # name, colours, hot spot
    ('mag', 4, (11, 11)),
    ('magminus', 3, (11, 11)),
    ('magplus', 3, (11, 11)),
    ('magzoom', 5, (11, 11)),
    ('mergeptr', 3, (3, 4)),
    ('badptr', 3, (3, 4)),
    ('dropper', 3, (8, 22)),
    ('movecursor', 3, (15, 15)),
    ('uparrowcursor', 3, (15, 6)),
    ('crosshair', 3, None),
    ('crosshair_plus', 3, None),
    ('crosshair_minus', 3, None),
    ('magicwandtool', 4, (6, 8)),
    ('magicwandtool_plus', 5, (6, 8)),
    ('magicwandtool_minus', 4, (6, 8)),
    ('filltool', 3, (2, 20)),
    ('rotate', 3, None),
    ('pan_tilt', 3, None),
    ('small_pan_tilt', 4, None),
    ('queryselectcursor', 3, None),
    ('toggletangentcursor', 19, (8, 0)),
]


def emit():
    out = ['// Generated by scripts/make-cursor-images.py: the XPM images of the',
           '// program\'s own mouse cursors. Edit the script, not this file.',
           '#include "widgets/Cursors.h"', '']
    for name, colours, hot in IMAGES:
        cv, extra = tangent() if name == 'toggletangentcursor' else draw(name)
        table = {NONE: 'None', BLACK: '#000000', WHITE: '#FFFFFF'}
        table.update(extra)
        used = {c for row in cv.px for c in row}
        if name == 'toggletangentcursor':
            table.pop(WHITE)
        missing = used - set(table)
        assert not missing, (name, missing)
        assert len(table) == colours, (name, len(table), colours)
        header = '%d %d %d 1' % (cv.w, cv.h, colours)
        if hot:
            header += ' %d %d' % hot
        out.append('const char* const %s_xpm[] = {' % name)
        out.append('    "%s",' % header)
        for ch, colour in table.items():
            out.append('    "%s c %s",' % (ch, colour))
        for row in cv.px:
            out.append('    "%s",' % ''.join(row))
        out.append('};')
        out.append('')
    print('\n'.join(out))


if __name__ == '__main__':
    emit()
