#!/usr/bin/python3
"""Writes the drawing of an independent CAD program's DXF export once, by
hand; the tests read the copy kept beside this script and never run it:

    apt-get install solvespace
    /usr/bin/python3 make_solvespace.py OUT_DIR

A sketch of circles, arcs a gap short of a full turn, slivers of that gap
and arcs whose start and end points are one point (a full turn) is
written as a SolveSpace file (OUT_DIR/solvespace.slvs), and
`solvespace-cli export-view` exports its front view (the sketch plane) as
OUT_DIR/solvespace.dxf: it writes every arc and circle as ARCs of at most
a quarter turn (and some as SPLINEs). OUT_DIR/solvespace.json lists, in
the sketch's order and with its centre, what
each arc and circle of the sketch was drawn as: "turn", "gap" or
"sliver", and the gap in degrees (the program writes its own angles from
the points)."""
import json
import math
import random
import subprocess
import sys

OUT = sys.argv[1]
GAPS = [0.5, 0.05, 0.01, 0.001]

HEAD = """\u00b1\u00b2\u00b3SolveSpaceREVa


Group.h.v=00000001
Group.type=5000
Group.name=#references
Group.color=ff000000
Group.skipFirst=0
Group.predef.swapUV=0
Group.predef.negateU=0
Group.predef.negateV=0
Group.visible=1
Group.suppress=0
Group.relaxConstraints=0
Group.allowRedundant=0
Group.allDimsReference=0
Group.scale=1.00000000000000000000
Group.remap={
}
AddGroup

Group.h.v=00000002
Group.type=5001
Group.order=1
Group.name=sketch-in-plane
Group.activeWorkplane.v=80020000
Group.color=ff000000
Group.subtype=6000
Group.skipFirst=0
Group.predef.q.w=1.00000000000000000000
Group.predef.origin.v=00010001
Group.predef.swapUV=0
Group.predef.negateU=0
Group.predef.negateV=0
Group.visible=1
Group.suppress=0
Group.relaxConstraints=0
Group.allowRedundant=0
Group.allDimsReference=0
Group.scale=1.00000000000000000000
Group.remap={
}
AddGroup

"""

# The three reference planes' parameters (their normals as quaternions).
REFERENCES = [(1, 0x20, [1, 0, 0, 0]), (2, 0x20, [0.5, 0.5, 0.5, 0.5]), (3, 0x20, [0.5, -0.5, -0.5, -0.5])]


def param(h, v):
    return f"Param.h.v.={h:08x}\nParam.val={v:.20f}\nAddParam\n\n"


def request(h, kind, group, workplane=True):
    w = "Request.workplane.v=80020000\n" if workplane else ""
    return f"Request.h.v={h:08x}\nRequest.type={kind}\n{w}Request.group.v={group:08x}\nRequest.construction=0\nAddRequest\n\n"


def main():
    rng = random.Random(20261220)
    params, requests, drawn = [], [], []
    for r, base, q in REFERENCES:
        for i in range(3):
            params.append(param((r << 16) | (0x10 + i), 0.0))
        for i, v in enumerate(q):
            params.append(param((r << 16) | (base + i), v))
        requests.append(request(r, 100, 1, workplane=False))
    h = 4

    def point(i, dx, dy):
        return (40 * (i % 20) + dx, 40 * (i // 20) + dy)

    # Arcs first, so that the file order of ARCs is this order.
    starts = [0, 90, 45.5, -30, 12.345678901, 200] + [rng.uniform(0, 360) for _ in range(10)]
    arcs = []
    for a in starts:
        arcs.append(("turn", 0, a, a + 360))
        for g in GAPS:
            arcs.append(("gap", g, a, a + 360 - g))
            arcs.append(("sliver", g, a, a + g))
    for i, (written, g, a, b) in enumerate(arcs):
        r = rng.uniform(0.5, 20)
        cx, cy = point(i, 0, 0)
        ends = [(cx + r * math.cos(math.radians(t)), cy + r * math.sin(math.radians(t))) for t in (a, b)]
        base = h << 16
        for k, v in ((0x10, cx), (0x11, cy), (0x13, ends[0][0]), (0x14, ends[0][1]), (0x16, ends[1][0]),
                     (0x17, ends[1][1])):
            params.append(param(base | k, v))
        requests.append(request(h, 500, 2))
        drawn.append({"kind": "ARC", "written": written, "gap": g, "start": a, "end": b, "radius": r,
                      "centre": [cx, cy]})
        h += 1
    for i in range(20):
        r = rng.uniform(0.5, 20)
        cx, cy = point(i + len(arcs), 0, 0)
        base = h << 16
        params += [param(base | 0x10, cx), param(base | 0x11, cy), param(base | 0x40, r)]
        requests.append(request(h, 400, 2))
        drawn.append({"kind": "CIRCLE", "written": "turn", "gap": 0, "radius": r, "centre": [cx, cy]})
        h += 1
    # The file starts with the bytes B1 B2 B3 (Latin-1), not UTF-8.
    with open(f"{OUT}/solvespace.slvs", "w", encoding="latin-1") as f:
        f.write(HEAD + "".join(params) + "".join(requests))
    subprocess.run(["solvespace-cli", "export-view", "--view", "front", "--output", "%.dxf",
                    f"{OUT}/solvespace.slvs"], check=True)
    with open(f"{OUT}/solvespace.json", "w") as f:
        json.dump(drawn, f)


main()
