"""Writes the drawing of an independent CAD program's DXF export once, by
hand; the tests read the copy kept beside this script and never run it:

    apt-get install freecad-python3
    OUT_DIR=/some/folder freecadcmd make_freecad.py

Circles of full turns from many starts, arcs a gap short of a turn,
slivers of that gap, whole ellipses and nearly whole ones are made as
FreeCAD shapes and exported with its DXF exporter as
OUT_DIR/freecad.dxf (it writes a full circle, and an arc within its
tolerance of one, as a CIRCLE, and every other number with six
significant digits). OUT_DIR/freecad.json lists what each arc and ellipse
was drawn as: "turn", "gap" or "sliver", the gap (degrees, or radians for
an ellipse's parameters) and its centre, by which the tests find it; the
full circles are left out."""
import json
import math
import os
import random

import FreeCAD
import Part
import importDXF

OUT = os.environ["OUT_DIR"]
GAPS = [0.5, 0.05, 0.01, 0.001]
ELLIPSE_GAPS = [0.5, 0.01]

rng = random.Random(20261221)
doc = FreeCAD.newDocument("exporters")
shapes, drawn, circles = [], [], []


def place(i):
    return FreeCAD.Vector(40 * (i % 20), 40 * (i // 20), 0)


starts = [0, 90, 45.5, -30, 200, 359.9] + [rng.uniform(0, 360) for _ in range(8)]
arcs = []
for a in starts:
    circles.append(a)
    for g in GAPS:
        arcs.append(("gap", g, a, a + 360 - g))
        arcs.append(("sliver", g, a, a + g))
i = 0
for a in circles:
    shapes.append(Part.makeCircle(rng.uniform(0.5, 20), place(i), FreeCAD.Vector(0, 0, 1), a, a + 360))
    i += 1
for written, g, a, b in arcs:
    shapes.append(Part.makeCircle(rng.uniform(0.5, 20), place(i), FreeCAD.Vector(0, 0, 1), a, b))
    drawn.append({"kind": "ARC", "written": written, "gap": g, "start": a, "end": b, "centre": list(place(i))[:2]})
    i += 1
ellipses = []
for p in [0.0, 1.0, -3.0] + [rng.uniform(-3, 3) for _ in range(3)]:
    ellipses.append(("turn", 0.0, p, p + 2 * math.pi))
    for g in ELLIPSE_GAPS:
        ellipses.append(("gap", g, p, p + 2 * math.pi - g))
for written, g, p, q in ellipses:
    major = rng.uniform(2, 20)
    e = Part.Ellipse(place(i), major, major / 2)
    shapes.append(e.toShape(p, q))
    drawn.append({"kind": "ELLIPSE", "written": written, "gap": g, "start": p, "end": q,
                  "centre": list(place(i))[:2]})
    i += 1
objects = []
for k, s in enumerate(shapes):
    o = doc.addObject("Part::Feature", "s%d" % k)
    o.Shape = s
    objects.append(o)
doc.recompute()
importDXF.export(objects, os.path.join(OUT, "freecad.dxf"))
with open(os.path.join(OUT, "freecad.json"), "w") as f:
    json.dump(drawn, f)
