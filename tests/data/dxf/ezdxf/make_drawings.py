#!/usr/bin/python3
"""Writes the drawings of tests/data/dxf/ezdxf with python3-ezdxf, an
independent writer of the format. Run it again after changing it:

    /usr/bin/python3 tests/data/dxf/ezdxf/make_drawings.py tests/data/dxf/ezdxf

The tests compute what they expect from the numbers written here; keep the
two in step. Some drawings are written by the writer and then edited as
text, so that they carry a fault of a real file (a count that disagrees, a
value that is not a number, a missing end mark, other line ends): the
writer itself never writes those."""
import io
import json
import math
import os
import random
import sys
from decimal import Decimal

import ezdxf
import ezdxf.math

OUT = sys.argv[1] if len(sys.argv) > 1 else "."


def new(version, units=None):
    doc = ezdxf.new(version)
    if units is not None:
        doc.header["$INSUNITS"] = units
    return doc, doc.modelspace()


def save(doc, name):
    doc.saveas(f"{OUT}/{name}")


def read_text(name):
    with open(f"{OUT}/{name}", "rb") as f:
        return f.read().decode("ascii")


def write_bytes(name, data):
    with open(f"{OUT}/{name}", "wb") as f:
        f.write(data)


def groups(text):
    """The (code, value) pairs of a drawing's text, as lines."""
    lines = text.split("\n")
    return [(lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def join(pairs):
    return "".join(f"{c}\n{v}\n" for c, v in pairs)


def edit_values(name, out, changes):
    """A copy of the drawing with values changed: each (code, old, new)
    replaces the first value of that group code that reads old and was not
    changed before."""
    pairs = groups(read_text(name))
    done = set()
    for code, old, new in changes:
        for i, (c, v) in enumerate(pairs):
            if c.strip() == code and v == old and i not in done:
                pairs[i] = (c, new)
                done.add(i)
                break
        else:
            raise SystemExit(f"{name}: no value {old!r}")
    write_bytes(out, join(pairs).encode("ascii"))


def entities(version, name):
    """One of each kind the import reads; splines and ellipses need R2000."""
    doc, msp = new(version, None if version == "R12" else 1)
    msp.add_line((0, 0), (10, 0))
    msp.add_arc((5, 5), 2, 30, 120)
    msp.add_circle((20, 5), 3)
    points = [(0, 10, 0, 0, 1), (4, 10, 0, 0, 0), (4, 14, 0, 0, 0)]  # x, y, start w, end w, bulge
    if version == "R12":
        msp.add_polyline2d([(0, 10), (4, 10), (4, 14)]).vertices[0].dxf.bulge = 1
    else:
        msp.add_lwpolyline(points, format="xyseb")
        msp.add_ellipse((30, 5), major_axis=(4, 0), ratio=0.5)
        msp.add_open_spline([(40, 0), (42, 4), (46, 4), (48, 0)], degree=3)
        msp.add_open_spline([(50, 0), (52, 4), (54, 0)], degree=2)
    save(doc, name)


def ocs():
    """Arcs, circles and light polylines seen from below (extrusion 0,0,-1),
    and one arc in a plane standing upright."""
    doc, msp = new("R2000", 1)
    down = {"extrusion": (0, 0, -1)}
    msp.add_arc((5, 5), 2, 0, 90, dxfattribs=down)
    msp.add_circle((3, 1), 1, dxfattribs=down)
    msp.add_lwpolyline([(1, 0, 1), (3, 0, 0)], format="xyb", dxfattribs=down)
    msp.add_arc((0, 0), 1, 0, 90, dxfattribs={"extrusion": (1, 0, 0)})
    save(doc, "ocs.dxf")


def rational():
    """A quarter of the circle of radius 10 about the origin, exact as a
    rational quadratic spline."""
    doc, msp = new("R2000", 1)
    w = math.sqrt(0.5)
    msp.add_rational_spline([(10, 0), (10, 10), (0, 10)], [1, w, 1], degree=2, knots=[0, 0, 0, 1, 1, 1])
    save(doc, "rational.dxf")


def paper_space():
    """One line in model space; a line and a circle on the first paper
    layout, and a line on a second one (kept in a paper space block)."""
    doc, msp = new("R2000", 1)
    msp.add_line((0, 0), (5, 5))
    first = doc.layouts.get("Layout1")
    first.add_line((0, 0), (100, 0))
    first.add_circle((50, 50), 10)
    second = doc.layouts.new("Second")
    second.add_line((0, 0), (0, 100))
    save(doc, "paperspace.dxf")


def units(code, name):
    """A 10 by 7 rectangle in the given unit."""
    doc, msp = new("R2000", code)
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 7), (0, 7)], close=True)
    save(doc, name)


def r12_layouts():
    """An R12 file names its layout blocks $MODEL_SPACE and $PAPER_SPACE."""
    doc, msp = new("R12")
    msp.add_line((0, 0), (3, 4))
    save(doc, "r12-layouts.dxf")


def skipped():
    """Content the import leaves out or changes: a block reference, a part
    of an ellipse and a spline given by fit points only."""
    doc, msp = new("R2000", 1)
    block = doc.blocks.new("PART")
    block.add_circle((0, 0), 1)
    msp.add_blockref("PART", (10, 10))
    msp.add_ellipse((0, 0), major_axis=(2, 0), ratio=0.5, start_param=0, end_param=math.pi)
    spline = msp.add_spline(fit_points=[(0, 5), (2, 7), (4, 5)])
    spline.control_points = []
    spline.knots = []
    msp.add_line((0, 0), (1, 0))
    save(doc, "skipped.dxf")


def degree5():
    """A spline of degree 5, which has no cubic form."""
    doc, msp = new("R2000", 1)
    msp.add_open_spline([(0, 0), (1, 2), (2, -1), (3, 2), (4, -1), (5, 0)], degree=5)
    msp.add_line((0, 0), (5, 0))
    save(doc, "degree5.dxf")


def not_numbers():
    """Each entity kind with one value that is not a number, and a good
    line. The values to spoil are written with numbers that occur once."""
    doc, msp = new("R2000", 1)
    msp.add_line((0, 0), (10, 0))
    msp.add_line((1234.5, 5), (10, 5))
    msp.add_circle((20, 5), 7.25)
    msp.add_ellipse((30, 5), major_axis=(4, 0), ratio=0.4375)
    msp.add_lwpolyline([(0, 10, 0.8125), (4, 10, 0)], format="xyb")
    msp.add_arc((5, 5), 2, 37.5, 120)
    msp.add_open_spline([(40, 0), (42, 4), (44, 0), (46, 4), (48, 0)], degree=3,
                        knots=[0, 0, 0, 0, 0.6875, 1, 1, 1, 1])
    save(doc, "numbers.dxf")
    edit_values("numbers.dxf", "not-numbers.dxf",
                [("10", "1234.5", "nan"), ("40", "7.25", "NaN"), ("40", "0.4375", "-nan"), ("42", "0.8125", "inf"),
                 ("50", "37.5", "abc"), ("40", "0.6875", "Infinity")])


def counts():
    """Three closed triangles as light polylines; copies announce 5 and 2
    vertices for the first two. Splines whose counts say more or fewer
    items than they hold."""
    doc, msp = new("R2000", 1)
    for x in (0, 10, 20):
        msp.add_lwpolyline([(x, 0), (x + 4, 0), (x + 2, 3)], close=True)
    save(doc, "triangles.dxf")
    edit_values("triangles.dxf", "vertex-count.dxf", [("90", "3", "5"), ("90", "3", "2")])

    doc, msp = new("R2000", 1)
    for x in (0, 10, 20):
        msp.add_open_spline([(x, 0), (x + 2, 4), (x + 4, 4), (x + 6, 0)], degree=3)
    save(doc, "three-splines.dxf")
    # The first announces 6 control points, the second 3 knots.
    pairs = groups(read_text("three-splines.dxf"))
    spline = 0
    for i, (c, v) in enumerate(pairs):
        if v == "SPLINE" and c.strip() == "0":
            spline += 1
        if spline == 1 and c.strip() == "73":
            pairs[i] = (c, "6")
        if spline == 2 and c.strip() == "72":
            pairs[i] = (c, "3")
    write_bytes("spline-counts.dxf", join(pairs).encode("ascii"))


def old_after_light():
    """A light polyline of two vertices, then an old-style 3D polyline of
    five (dxflib announces the old one with the light one's count)."""
    doc, msp = new("R2000", 1)
    msp.add_lwpolyline([(0, 0), (1, 0)])
    msp.add_polyline3d([(0, 2, 0), (1, 2, 0), (2, 2, 0), (3, 2, 0), (4, 2, 0)])
    save(doc, "old-after-light.dxf")


def overstated():
    """200 splines, each count of control points overstated to a hundredth
    of the file's lines: each alone is plausible, together they claim twice
    what the file could hold."""
    doc, msp = new("R2000", 1)
    for i in range(200):
        msp.add_open_spline([(i, 0), (i + 0.25, 1), (i + 0.5, 1), (i + 0.75, 0)], degree=3)
    save(doc, "many-splines.dxf")
    text = read_text("many-splines.dxf")
    lines = text.count("\n")
    pairs = groups(text)
    for i, (c, v) in enumerate(pairs):
        if c.strip() == "73":
            pairs[i] = (c, str(lines // 100))
    write_bytes("overstated-counts.dxf", join(pairs).encode("ascii"))


def old_polyline_without_end():
    """A closed square as an R12 polyline whose vertices have no SEQEND,
    followed by a line."""
    doc, msp = new("R12")
    msp.add_polyline2d([(0, 0), (4, 0), (4, 4), (0, 4)], close=True)
    msp.add_line((10, 0), (10, 4))
    save(doc, "polyline-r12.dxf")
    pairs = groups(read_text("polyline-r12.dxf"))
    out, skipping = [], False
    for c, v in pairs:
        if c.strip() == "0":
            skipping = v == "SEQEND"
        if not skipping:
            out.append((c, v))
    write_bytes("no-seqend.dxf", join(out).encode("ascii"))


def degenerate_polylines():
    """A light polyline of one vertex, one whose three vertices lie at one
    place, and a good one."""
    doc, msp = new("R2000", 1)
    msp.add_lwpolyline([(1, 1)])
    msp.add_lwpolyline([(2, 2), (2, 2), (2, 2)])
    msp.add_lwpolyline([(0, 0), (3, 0)])
    save(doc, "degenerate-polylines.dxf")


def slight_bulge():
    """A 100-unit segment with bulge 1e-5 (a nearly straight arc whose
    centre lies 2,500,000 units away), one with 1e-12 (below the drawing's
    precision), and where the writer's own geometry puts their arcs."""
    doc, msp = new("R2000", 1)
    msp.add_lwpolyline([(0, 0, 1e-5), (100, 0, 1e-12), (200, 0, 0)], format="xyb")
    save(doc, "slight-bulge.dxf")
    centre, start, end, radius = ezdxf.math.bulge_to_arc((0, 0), (100, 0), 1e-5)
    with open(f"{OUT}/slight-bulge.json", "w") as f:
        json.dump({"centre": [centre.x, centre.y], "start": start, "end": end, "radius": radius}, f)


def extreme_ellipse():
    """An ellipse whose minor axis (ratio 1e6 of a 1e5 major axis) reaches
    1e11, between two good lines."""
    doc, msp = new("R2000", 1)
    msp.add_line((0, 0), (10, 0))
    msp.add_ellipse((0, 0), major_axis=(100000, 0), ratio=0.5)
    msp.add_line((10, 0), (10, 5))
    save(doc, "ellipse.dxf")
    edit_values("ellipse.dxf", "extreme-ellipse.dxf", [("40", "0.5", "1000000.0")])


def negative_radii():
    """An arc and a circle with negative radii (the writer takes them as
    given), and a good line."""
    doc, msp = new("R2000", 1)
    msp.add_arc((5, 5), -2, 0, 90)
    msp.add_circle((20, 5), -3)
    msp.add_line((0, 0), (10, 0))
    save(doc, "negative-radius.dxf")


def line_ends_and_end_marks():
    """The every-kind drawing with carriage returns alone for line ends;
    with blank lines after its end mark; with a line after its end mark;
    in UTF-16; and the writer's default drawing (metres, R2013)."""
    text = read_text("entities-r2000.dxf")
    write_bytes("cr-only.dxf", text.replace("\n", "\r").encode("ascii"))
    write_bytes("eof-blank.dxf", (text + "\n\n").encode("ascii"))
    write_bytes("after-eof.dxf", (text + "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 11\n99.0\n 21\n99.0\n").encode("ascii"))
    write_bytes("utf16.dxf", text.encode("utf-16"))
    doc = ezdxf.new()
    doc.modelspace().add_line((0, 0), (3, 4))
    save(doc, "default.dxf")


def spline_samples(spline, per_span=16):
    """The writer's own points of a spline: for each span of positive
    length between knots p and n, the curve at evenly spaced parameters."""
    tool = spline.construction_tool()
    knots = list(tool.knots())
    p, n = tool.degree, tool.count
    spans = []
    for k in range(p, n):
        a, b = knots[k], knots[k + 1]
        if b > a:
            ts = [a + (b - a) * i / per_span for i in range(per_span + 1)]
            spans.append([[v.x, v.y] for v in tool.points(ts)])
    return {"degree": p, "knots": knots, "controlPoints": [[v.x, v.y] for v in tool.control_points],
            "spans": spans}


def unclamped_splines():
    """Splines whose knots do not start and end with degree + 1 equal
    values: a closed periodic cubic as the writer makes one (its first
    control points repeated at the end, uniform knots), and a cubic and a
    quadratic with uniform knots. With them the writer's own points of
    each; splines whose knots are all 0 and all 1 (no curve at all)."""
    doc, msp = new("R2000", 1)
    closed = msp.add_spline()
    closed.set_closed([(0, 0, 0), (4, -0.5, 0), (5.5, 2.5, 0), (3, 4.5, 0), (-0.5, 3, 0)], degree=3)
    uniform = msp.add_open_spline([(10, 0), (11, 3), (13, 3.5), (14, 0), (16, 1), (17, 3)], degree=3,
                                  knots=ezdxf.math.uniform_knot_vector(6, 4))
    quadratic = msp.add_open_spline([(20, 0), (21, 2), (23, 2), (24, 0), (26, 1)], degree=2,
                                    knots=[k / 8 for k in ezdxf.math.uniform_knot_vector(5, 3)])
    save(doc, "unclamped-splines.dxf")
    with open(f"{OUT}/unclamped-splines.json", "w") as f:
        json.dump([spline_samples(s) for s in (closed, uniform, quadratic)], f)
    doc, msp = new("R2000", 1)
    msp.add_open_spline([(0, 0), (1, 2), (2, 2), (3, 0)], degree=3, knots=[0] * 8)
    msp.add_open_spline([(5, 0), (6, 2), (7, 2), (8, 0)], degree=3, knots=[1] * 8)
    msp.add_line((0, 0), (8, 0))
    save(doc, "no-length-splines.dxf")


def slight_bulges():
    """Light polylines whose one segment bends by float noise: bulge 1e-7
    on a 1000-unit chord and 2.1e-8 on a 100-unit one (their arcs' radii
    beyond any arc's), and 1e-5 on 100 (a real arc); where the writer puts
    the middle of each arc."""
    doc, msp = new("R2000", 1)
    segments = [((0, 0), (1000, 0), 1e-7), ((0, 10), (100, 10), 2.1e-8), ((0, 20), (100, 20), 1e-5)]
    middles = []
    for start, end, bulge in segments:
        msp.add_lwpolyline([(start[0], start[1], bulge), (end[0], end[1], 0)], format="xyb")
        centre, a, b, radius = ezdxf.math.bulge_to_arc(start, end, bulge)
        mid = (a + b) / 2
        middles.append({"middle": [centre.x + radius * math.cos(mid), centre.y + radius * math.sin(mid)],
                        "radius": radius})
    save(doc, "slight-bulges.dxf")
    with open(f"{OUT}/slight-bulges.json", "w") as f:
        json.dump(middles, f)


def panels_with_setup():
    """A 600 by 400 panel in millimetres and a 0.6 by 0.4 one in metres,
    each in a drawing made with the writer's standard styles, whose
    dimension arrows are blocks (_ARCHTICK, _CLOSEDFILLED, _CLOSEDBLANK)."""
    for units, size, name in [(4, (600, 400), "setup-panel-mm.dxf"), (6, (0.6, 0.4), "setup-panel-m.dxf")]:
        doc = ezdxf.new("R2010", setup=True)
        doc.header["$INSUNITS"] = units
        w, h = size
        doc.modelspace().add_lwpolyline([(0, 0), (w, 0), (w, h), (0, h)], close=True)
        save(doc, name)


def block_references():
    """A block placed twice and another once in model space, a block that
    is never placed, and a chain of 100 blocks each holding a line and a
    reference to the next (the first placed once); beside them one line of
    model space's own."""
    doc, msp = new("R2000", 1)
    part = doc.blocks.new("PART")
    part.add_circle((0, 0), 1)
    bolt = doc.blocks.new("BOLT")
    bolt.add_line((0, 0), (0, 1))
    unused = doc.blocks.new("UNUSED")
    unused.add_line((0, 0), (50, 50))
    msp.add_blockref("PART", (10, 10))
    msp.add_blockref("PART", (20, 10))
    msp.add_blockref("BOLT", (30, 10))
    msp.add_line((0, 0), (5, 0))
    save(doc, "block-references.dxf")
    doc, msp = new("R2000", 1)
    depth = 100
    for i in reversed(range(depth)):
        block = doc.blocks.new(f"B{i}")
        block.add_line((0, i), (1, i))
        if i + 1 < depth:
            block.add_blockref(f"B{i + 1}", (0, 0))
    msp.add_blockref("B0", (0, 0))
    msp.add_line((0, 0), (2, 1))
    save(doc, "nested-blocks.dxf")


def stale_hatches():
    """A hatch whose boundary has 2000 edges, then 2000 hatches without any
    loop group, then a line: a reader that hands the last boundary over
    again for each of those takes quadratic time."""
    doc, msp = new("R2000", 1)
    hatch = msp.add_hatch()
    path = hatch.paths.add_edge_path()
    for i in range(2000):
        path.add_line((i, 0), (i + 1, 0))
    path.add_line((2000, 0), (2000, 1))
    path.add_line((2000, 1), (0, 1))
    path.add_line((0, 1), (0, 0))
    stream = io.StringIO()
    doc.write(stream)
    text = stream.getvalue()
    # Before the end of the entities, which the objects follow.
    end = text.index("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS")
    bare = "".join(f"  0\nHATCH\n  5\n{0xF000 + i:X}\n  8\n0\n" for i in range(2000))
    line = "  0\nLINE\n  5\nEFFF\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n3.0\n 21\n4.0\n 31\n0.0\n"
    write_bytes("stale-hatches.dxf", (text[:end] + bare + line + text[end:]).encode("ascii"))


def small_drawings():
    """Drawings less than a unit wide or high: a 0.5 by 0.3 triangle in
    inches, a line along each axis, and a 10 by 0.01 line."""
    doc, msp = new("R2000", 1)
    msp.add_lwpolyline([(0, 0), (0.5, 0), (0.25, 0.3)], close=True)
    save(doc, "small-triangle.dxf")
    for start, end, name in [((0, 0), (10, 0), "line-across.dxf"), ((0, 0), (0, 10), "line-up.dxf"),
                             ((0, 0), (10, 0.01), "thin-line.dxf")]:
        doc, msp = new("R2000", 1)
        msp.add_line(start, end)
        save(doc, name)


def smaller_faults():
    """An arc and a circle whose extrusion's x and y are not numbers (the
    digits in front read as a tilt); half an ellipse refused for its
    extent; a thin ellipse (ratio 1e7 on a 0.01 axis) that is in range;
    vertices left without their polyline."""
    doc, msp = new("R2000", 1)
    msp.add_arc((5, 5), 2, 0, 90, dxfattribs={"extrusion": (1e-13, 0, 1)})
    msp.add_circle((20, 5), 3, dxfattribs={"extrusion": (0, 2e-13, 1)})
    msp.add_line((0, 0), (10, 0))
    save(doc, "extrusions.dxf")
    edit_values("extrusions.dxf", "extrusion-not-numbers.dxf", [("210", "1e-13", "0.5abc"), ("220", "2e-13", "0.25,1")])

    doc, msp = new("R2000", 1)
    msp.add_ellipse((0, 0), major_axis=(100000, 0), ratio=0.5, start_param=0, end_param=math.pi)
    msp.add_ellipse((50, 0), major_axis=(0.01, 0), ratio=0.25)
    msp.add_line((0, 0), (10, 0))
    save(doc, "ellipses.dxf")
    edit_values("ellipses.dxf", "ellipse-ratios.dxf", [("40", "0.5", "1000000.0"), ("40", "0.25", "10000000.0")])

    doc, msp = new("R12")
    msp.add_line((0, 0), (4, 0))
    msp.add_polyline2d([(0, 1), (4, 1), (4, 3)])
    msp.add_line((0, 5), (4, 5))
    save(doc, "polyline-and-lines-r12.dxf")
    pairs = groups(read_text("polyline-and-lines-r12.dxf"))
    out, skipping = [], False
    for c, v in pairs:
        if c.strip() == "0":
            skipping = v == "POLYLINE"
        if not skipping:
            out.append((c, v))
    write_bytes("orphan-vertices.dxf", join(out).encode("ascii"))


def full_turns():
    """Arcs that end a full turn after they start, from every whole degree
    (a to a + 360, 360 of them in millimetres, each about its own centre), the same
    circles as CIRCLE entities, and what the writer reads of the arcs; one
    arc of 0 to 360 alone; whole ellipses and an arc written with a turn
    offset (parameters 2 pi to 4 pi and -2 pi to 0, angles 360 to 720),
    beside the offsets that read right already (-pi to pi, pi to 3 pi)."""
    centres = [(6 * (a % 20), 6 * (a // 20)) for a in range(360)]
    doc, msp = new("R2000", 4)
    for a, c in enumerate(centres):
        msp.add_arc(c, 2, a, a + 360)
    save(doc, "full-turn-arcs.dxf")
    reread = ezdxf.readfile(f"{OUT}/full-turn-arcs.dxf")
    with open(f"{OUT}/full-turn-arcs.json", "w") as f:
        json.dump([arc.construction_tool().angle_span for arc in reread.modelspace().query("ARC")], f)
    doc, msp = new("R2000", 4)
    for c in centres:
        msp.add_circle(c, 2)
    save(doc, "full-turn-circles.dxf")
    doc, msp = new("R2000", 1)
    msp.add_arc((5, 5), 2, 0, 360)
    save(doc, "full-turn-arc.dxf")
    doc, msp = new("R2000", 1)
    tau = 2 * math.pi
    for x, (start, end) in enumerate([(tau, 2 * tau), (-tau, 0), (-math.pi, math.pi), (math.pi, 3 * math.pi)]):
        msp.add_ellipse((10 * x, 0), major_axis=(4, 0), ratio=0.5, start_param=start, end_param=end)
    msp.add_arc((40, 0), 2, 360, 720)
    save(doc, "turn-offsets.dxf")
    reread = ezdxf.readfile(f"{OUT}/turn-offsets.dxf")
    spans = [e.construction_tool().param_span if e.dxftype() == "ELLIPSE"
             else math.radians(e.construction_tool().angle_span) for e in reread.modelspace()]
    with open(f"{OUT}/turn-offsets.json", "w") as f:
        json.dump(spans, f)


# The angle formats of the text-digit drawing: fixed six decimals, and 6 to
# 17 significant digits, as drawing programs write them.
ANGLE_FORMATS = ["%.6f", "%.6g", "%.8g", "%.10g", "%.12g", "%.13g", "%.15g", "%.17g"]


def text_rounding(a, b):
    """How far rounding two numbers of one writer to the digits their texts
    show may have moved them apart, exactly: the larger of half a unit in
    the place of each one's last digit counted to as many significant
    digits as the longer of the two shows (a writer that drops trailing
    zeros keeps at least that many; nothing for a zero), and half a unit of
    the last decimal the more precise of the two shows, for each (a writer
    of fixed decimals keeps at least that many)."""
    numbers = [Decimal(t.strip().replace(",", ".")) for t in (a, b)]
    digits = max([len(d.as_tuple().digits) for d in numbers if d != 0], default=0)
    significant = sum((Decimal(5).scaleb(d.adjusted() - digits) for d in numbers if d != 0), Decimal(0))
    decimals = Decimal(1).scaleb(min(d.as_tuple().exponent for d in numbers))
    return max(significant, decimals)


def text_turn(a, b, turn=360):
    """What two angle texts say of their span, exactly: the span, the
    rounding of the texts, and whether the span's distance from the nearest
    whole number of turns (not none) lies within that rounding (on its very
    edge only a tie rounded both ways lands: the text tells it from a
    turn)."""
    span = Decimal(b.strip().replace(",", ".")) - Decimal(a.strip().replace(",", "."))
    turns = max(1, abs(round(span / Decimal(turn))))
    gap = abs(abs(span) - turns * Decimal(turn))
    rounding = text_rounding(a, b)
    return {"textSpan": float(span), "rounding": float(rounding),
            "textFull": gap == 0 or gap < rounding}


def entity_texts(text, kind, codes):
    """The texts of the given group codes of each entity of the kind, in
    file order."""
    found, current = [], None
    for c, v in groups(text):
        if c.strip() == "0":
            current = {} if v == kind else None
            if current is not None:
                found.append(current)
        elif current is not None and c.strip() in codes:
            current[c.strip()] = v
    return found


def reprint(name, out, formats, kinds, codes):
    """The drawing as an exporter of few digits writes it (in place of the
    writer's own): the real values of the given group codes of the entities
    of the given kinds printed again, the k-th such entity's with the k-th
    format."""
    pairs, k, fmt = groups(read_text(name)), -1, None
    os.remove(f"{OUT}/{name}")
    for i, (c, v) in enumerate(pairs):
        if c.strip() == "0":
            fmt = None
            if v in kinds:
                k += 1
                fmt = formats[k]
        elif fmt and c.strip() in codes:
            pairs[i] = (c, fmt % float(v))
    write_bytes(out, join(pairs).encode("ascii"))


# The formats of a low-precision exporter: 6 to 17 significant digits
# ("%g", which drops trailing zeros) and 6 to 17 decimals ("%f").
REPRINT_FORMATS = [f"%.{n}g" for n in range(6, 18)] + [f"%.{n}f" for n in range(6, 18)]


def reprinted_turns():
    """Circles written as ARCs from a to a + 360 (16 per format, two of them
    from starts of 10^3 to 10^7 degrees) and arcs short of a full turn by
    10^-3 to 10^-8 degrees (one of each), radii 10^-3 to 5 mm in a grid of
    12 mm (small enough for one board), and one 359-degree arc from a start
    of 10^3 to 10^7; written by
    the writer, then with every number of each ARC (centre, radius, angles)
    printed again in one of the formats, one row of arcs per format. Beside
    it, for each arc: what was written, the texts of its angles, the span
    the writer reads of the printed file, and what the texts say exactly."""
    rng = random.Random(20261217)
    doc, msp = new("R2000", 4)
    written, formats = [], []
    for row, fmt in enumerate(REPRINT_FORMATS):
        arcs = [(rng.uniform(0, 360), 0.0) for _ in range(14)]
        arcs += [(rng.uniform(1e3, 1e7), 0.0) for _ in range(2)]
        arcs += [(rng.uniform(-720, 720), 10.0 ** -k) for k in range(3, 9)]
        arcs += [(rng.uniform(1e3, 1e7), 1.0)]
        for col, (a, gap) in enumerate(arcs):
            r = 10 ** rng.uniform(-3, 0.7)
            msp.add_arc((12 * col, 12 * row), r, a, a + 360 - gap)
            written.append({"format": fmt, "written": "arc" if gap else "circle"})
            formats.append(fmt)
    save(doc, "reprinted-turns-as-written.dxf")
    reprint("reprinted-turns-as-written.dxf", "reprinted-turns.dxf", formats, {"ARC"},
            {"10", "20", "30", "40", "50", "51"})
    reread = ezdxf.readfile(f"{OUT}/reprinted-turns.dxf")
    texts = entity_texts(read_text("reprinted-turns.dxf"), "ARC", {"50", "51"})
    for w, arc, t in zip(written, reread.modelspace().query("ARC"), texts):
        w["span"] = ezdxf.math.arc_angle_span_deg(arc.dxf.start_angle, arc.dxf.end_angle)
        w.update(text_turn(t["50"], t["51"]))
    with open(f"{OUT}/reprinted-turns.json", "w") as f:
        json.dump(written, f)


def reprinted_ellipses():
    """Per format of few digits, two whole ellipses (parameters p to
    p + 2 pi) and a part of one (p to p + 3), their numbers printed again
    as reprinted_turns prints them; what the writer reads of each
    parameter span, and what the texts say."""
    rng = random.Random(20261218)
    doc, msp = new("R2000", 4)
    written, formats = [], []
    for row, fmt in enumerate(REPRINT_FORMATS):
        for col, span in enumerate([2 * math.pi, 2 * math.pi, 3.0]):
            p = rng.uniform(-10, 10)
            msp.add_ellipse((30 * col, 20 * row), major_axis=(8, 3), ratio=0.5, start_param=p, end_param=p + span)
            written.append({"format": fmt, "written": "whole" if col < 2 else "part"})
            formats.append(fmt)
    save(doc, "reprinted-ellipses-as-written.dxf")
    reprint("reprinted-ellipses-as-written.dxf", "reprinted-ellipses.dxf", formats, {"ELLIPSE"},
            {"10", "20", "30", "11", "21", "31", "40", "41", "42"})
    reread = ezdxf.readfile(f"{OUT}/reprinted-ellipses.dxf")
    texts = entity_texts(read_text("reprinted-ellipses.dxf"), "ELLIPSE", {"41", "42"})
    for w, e, t in zip(written, reread.modelspace().query("ELLIPSE"), texts):
        w["span"] = e.construction_tool().param_span
        w.update(text_turn(t["41"], t["42"], Decimal(2 * math.pi)))
    with open(f"{OUT}/reprinted-ellipses.json", "w") as f:
        json.dump(written, f)


def few_digit_turns():
    """Arcs whose texts are on the edge of what they can tell, each with the
    writer's reading: a circle an eight-digit writer wrote as 848.99138 to
    1208.9914 (360.00002 degrees); a 359-degree arc from 1000000000.5 to
    1000000359.5 of radius 50; arcs from 0 to 359.99 and to 359.9 and from
    110.55 to 470.54 (spans a last digit short of a turn, which the texts
    tell); a circle from 0 to 360 written as "0" and "360"; and a sliver
    of 0.0005 degrees from 10.55 to 370.5505 of radius 2, which its texts
    tell from a turn (it is that small an arc). Radii 2 mm but where said,
    one per 150 mm."""
    doc, msp = new("R2000", 4)
    arcs = [(2, "848.99138", "1208.9914"), (50, "1000000000.5", "1000000359.5"), (2, "0.0", "359.99"),
            (2, "0.0", "359.9"), (2, "110.55", "470.54"), (2, "0", "360"), (2, "10.55", "370.5505")]
    for i, (r, a, b) in enumerate(arcs):
        msp.add_arc((150 * i, 0), r, float(a), float(b))
    save(doc, "few-digit-turns.dxf")
    pairs, k = groups(read_text("few-digit-turns.dxf")), -1
    for i, (c, v) in enumerate(pairs):
        if c.strip() == "0":
            k += v == "ARC"
        elif c.strip() in ("50", "51") and k >= 0:
            pairs[i] = (c, arcs[k][1 if c.strip() == "50" else 2])
    write_bytes("few-digit-turns.dxf", join(pairs).encode("ascii"))
    reread = ezdxf.readfile(f"{OUT}/few-digit-turns.dxf")
    with open(f"{OUT}/few-digit-turns.json", "w") as f:
        json.dump([ezdxf.math.arc_angle_span_deg(a.dxf.start_angle, a.dxf.end_angle)
                   for a in reread.modelspace().query("ARC")], f)


def nearly_full_bulges():
    """A light polyline (0, 0) to (30, 0), then with bulge 8e7 to
    (30 + 5e-7, 0) (a circle of radius 10 all but 2.9e-6 degrees), then to
    (60, 0); that segment alone; a closed triangle whose closing segment,
    from a vertex 5e-7 beside its first, is such a bulge; and a half circle
    (bulge 1) between two vertices 1e-10 apart, between lines; in
    millimetres. What the writer makes of each: its segments' kinds, and
    its arcs' radii and spans."""
    doc, msp = new("R2000", 4)
    msp.add_lwpolyline([(0, 0, 0), (30, 0, 8e7), (30 + 5e-7, 0, 0), (60, 0, 0)], format="xyb")
    msp.add_lwpolyline([(30, 40, 8e7), (30 + 5e-7, 40, 0)], format="xyb")
    msp.add_lwpolyline([(80, 0, 0), (100, 0, 0), (100, 20, 0), (80 + 5e-7, 0, -8e7)], format="xyb", close=True)
    msp.add_lwpolyline([(0, 60, 0), (10, 60, 1), (10 + 1e-10, 60, 0), (20, 60, 0)], format="xyb")
    save(doc, "nearly-full-bulges.dxf")
    segments = []
    for p in ezdxf.readfile(f"{OUT}/nearly-full-bulges.dxf").modelspace().query("LWPOLYLINE"):
        segments.append([{"kind": e.dxftype(), "radius": e.dxf.radius,
                          "span": ezdxf.math.arc_angle_span_deg(e.dxf.start_angle, e.dxf.end_angle)}
                         if e.dxftype() == "ARC" else {"kind": e.dxftype()} for e in p.virtual_entities()])
    with open(f"{OUT}/nearly-full-bulges.json", "w") as f:
        json.dump(segments, f)


def writer_precision_arcs():
    """Arcs whose angle texts are exact at their writer's precision though
    short: as the writer writes them, add_arc(centre, 5, 100, 99.95) and
    its siblings across 10 and 1 and from negative round starts, and an
    ellipse from parameter 1.0 to 0.95; the same drawing with every real
    number of the file printed again with "%g" (six digits; the arcs 100 to 99.5, 10 to
    9.5, 1 to 0.5, the slivers 99.5 to 100 and 9.5 to 10, -300 to 59.5,
    ellipses 1 to 0.5 and 10 to 9.5, and a line of six-digit ends); and
    circles of radius 0.56 to 8.9 mm from starts a above 10^6 degrees to
    a - 360 (below it) summed in doubles, printed with "%.16g", "%.11f" and
    "%.12f" (1000081.528926694 to 999721.5289266944 among them). What the
    writer reads of every arc and ellipse."""
    doc, msp = new("R2000", 4)
    arcs = [(100, 99.95), (10, 9.95), (1, 0.95), (100, 99.99), (-270, 89.95), (-300, 59.99), (-413, -53.01)]
    for i, (a, b) in enumerate(arcs):
        msp.add_arc((15 * i, 0), 5, a, b)
    msp.add_ellipse((0, 30), major_axis=(6, 0), ratio=0.5, start_param=1.0, end_param=0.95)
    save(doc, "writer-precision-ezdxf.dxf")
    doc, msp = new("R2000", 4)
    arcs = [(100, 99.5), (10, 9.5), (1, 0.5), (99.5, 100), (9.5, 10), (-300, 59.5)]
    for i, (a, b) in enumerate(arcs):
        msp.add_arc((15 * i, 0), 5, a, b)
    msp.add_ellipse((0, 30), major_axis=(6, 0), ratio=0.5, start_param=1, end_param=0.5)
    msp.add_ellipse((20, 30), major_axis=(6, 0), ratio=0.5, start_param=10, end_param=9.5)
    msp.add_line((0, -20), (12.3456789, -20.9876543))
    save(doc, "writer-precision-g.dxf")
    # Every real number of the file, its header's too, as "%g" prints it.
    real = set(range(10, 60)) | set(range(110, 150)) | set(range(210, 240)) | set(range(460, 470))
    pairs = groups(read_text("writer-precision-g.dxf"))
    for i, (c, v) in enumerate(pairs):
        if c.strip().isdigit() and int(c) in real:
            try:
                pairs[i] = (c, "%g" % float(v))
            except ValueError:
                pass
    write_bytes("writer-precision-g.dxf", join(pairs).encode("ascii"))
    doc, msp = new("R2000", 4)
    starts = [1000081.528926694, 1000123.2512345679, 1000200.987654321, 1000359.1, 1000017.77]
    texts = []
    for i, (fmt, r) in enumerate([(f, r) for f in ("%.16g", "%.11f", "%.12f") for r in (0.56, 2, 8.9)]):
        a = starts[i % len(starts)]
        msp.add_arc((25 * i, 0), r, a, a - 360)
        texts.append((fmt % a, fmt % (a - 360)))
    save(doc, "writer-precision-turns.dxf")
    pairs, k = groups(read_text("writer-precision-turns.dxf")), -1
    for i, (c, v) in enumerate(pairs):
        if c.strip() == "0":
            k += v == "ARC"
        elif c.strip() in ("50", "51") and k >= 0:
            pairs[i] = (c, texts[k][0 if c.strip() == "50" else 1])
    write_bytes("writer-precision-turns.dxf", join(pairs).encode("ascii"))
    readings = {}
    for name in ("writer-precision-ezdxf", "writer-precision-g", "writer-precision-turns"):
        m = ezdxf.readfile(f"{OUT}/{name}.dxf").modelspace()
        readings[name] = [ezdxf.math.arc_angle_span_deg(e.dxf.start_angle, e.dxf.end_angle)
                          if e.dxftype() == "ARC" else e.construction_tool().param_span
                          for e in m if e.dxftype() in ("ARC", "ELLIPSE")]
    with open(f"{OUT}/writer-precision.json", "w") as f:
        json.dump(readings, f)


def angle_routines():
    """Circles (ARCs from a to a + 360, or whole ELLIPSEs) whose angles one
    routine printed and whose other numbers another, or a header another:
    "%g" angles beside coordinates and radii of "%.6f"
    (routines-f6-g.dxf); a "%g" drawing whose header's $DIMSCALE reads
    1.234567 and its creation date has every digit (routines-header.dxf);
    Python's str(round(x, 9)) of every number, ellipses from 2.0 to
    8.283185307 among them (routines-round9.dxf); every number a
    single-precision float, every digit of the float's value printed
    (routines-float32.dxf). Each drawing also holds an arc of 359.5 degrees
    (100 to 99.5). Beside them routines.json: for each drawing, in file
    order, the span each ARC and ELLIPSE was drawn with (360, or 2 pi for
    a whole ellipse)."""
    real = set(range(10, 60)) | set(range(110, 150)) | set(range(210, 240)) | set(range(460, 470))
    angle_codes = {"ARC": {"50", "51"}, "ELLIPSE": {"41", "42"}}

    def f32(v):
        import struct
        return struct.unpack("f", struct.pack("f", v))[0]

    def f32_text(v):
        t = repr(f32(v))
        return t[:-2] if t.endswith(".0") else t

    def reprint(name, angles, others, header):
        pairs, section, entity = groups(read_text(name)), None, None
        for i, (c, v) in enumerate(pairs):
            code = c.strip()
            if code == "2" and i and pairs[i - 1][1].strip() == "SECTION":
                section = v.strip()
            if code == "0":
                entity = v.strip()
                continue
            if not (code.lstrip("-").isdigit() and int(code) in real):
                continue
            routine = header if section == "HEADER" else angles if code in angle_codes.get(entity, ()) else others
            if routine is not None:
                pairs[i] = (c, routine(float(v)))
        write_bytes(name, join(pairs).encode("ascii"))

    starts = [99.12345, 99.98765, 9.87654321, 0.123456789, 359.87654, -0.5555555]
    drawn = {}

    def drawing(name, ellipse_starts):
        doc, msp = new("R2000", 4)
        doc.header["$DIMSCALE"] = 1.234567
        spans = []
        for i, a in enumerate(starts):
            msp.add_arc((25 * i, 0), 0.5 + 3.5 * i, a, a + 360)
            spans.append(360.0)
        msp.add_arc((25 * len(starts), 0), 5, 100, 99.5)
        spans.append(359.5)
        for i, p in enumerate(ellipse_starts):
            msp.add_ellipse((25 * i, 40), major_axis=(4 + 3 * i, 0), ratio=0.5, start_param=p,
                            end_param=p + 2 * math.pi)
            spans.append(2 * math.pi)
        save(doc, name)
        drawn[name[:-4]] = spans

    drawing("routines-f6-g.dxf", [0, 1, -3])
    reprint("routines-f6-g.dxf", lambda v: "%g" % v, lambda v: "%.6f" % v, lambda v: "%.6f" % v)
    drawing("routines-header.dxf", [])
    reprint("routines-header.dxf", lambda v: "%g" % v, lambda v: "%g" % v, lambda v: repr(v))
    drawing("routines-round9.dxf", [2.0, 0.0, -1.0])
    reprint("routines-round9.dxf", *[lambda v: str(round(v, 9))] * 3)
    drawing("routines-float32.dxf", [0.0, 1.0, 0.3])
    reprint("routines-float32.dxf", *[f32_text] * 3)
    with open(f"{OUT}/routines.json", "w") as f:
        json.dump(drawn, f)


def text_digit_turns():
    """Full circles written as ARCs whose angles were rounded to a number
    of digits, start a and end a + 360 each rounded alone (40 at random
    starts per format, radius 2 mm), and arcs short of a full turn by 0.1,
    0.01, 0.001 and 0.0001 degrees written the same way; one row of arcs per
    format. Beside it what the writer reads of each: its span by the
    writer's own rule (360 for a circle)."""
    doc, msp = new("R2000", 4)
    rng = random.Random(20240117)
    written = []
    for row, fmt in enumerate(ANGLE_FORMATS):
        spans = [360.0] * 40 + [359.9, 359.99, 359.999, 359.9999]
        for col, span in enumerate(spans):
            a = rng.uniform(0, 360)
            start, end = float(fmt % a), float(fmt % (a + span))
            msp.add_arc((6 * col, 6 * row), 2, start, end)
            written.append({"format": fmt, "written": "circle" if span == 360.0 else "arc"})
    save(doc, "text-digit-turns.dxf")
    reread = ezdxf.readfile(f"{OUT}/text-digit-turns.dxf")
    texts = entity_texts(read_text("text-digit-turns.dxf"), "ARC", {"50", "51"})
    for w, arc, t in zip(written, reread.modelspace().query("ARC"), texts):
        w["start"], w["end"] = arc.dxf.start_angle, arc.dxf.end_angle
        w["span"] = ezdxf.math.arc_angle_span_deg(arc.dxf.start_angle, arc.dxf.end_angle)
        w.update(text_turn(t["50"], t["51"]))
    with open(f"{OUT}/text-digit-turns.json", "w") as f:
        json.dump(written, f)


def nearly_full_arc():
    """A 10 by 6 inch frame holding an arc of radius 1 that falls 0.01
    degrees short of a full turn (from 0.005 to 359.995 degrees about
    (3, 3)), and a line from x = 8 that ends 0.05 inch out from the arc's
    start, within the default joining distance."""
    doc, msp = new("R2000", 1)
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 6), (0, 6)], close=True)
    msp.add_arc((3, 3), 1, 0.005, 359.995)
    start = ezdxf.math.Vec2(3, 3) + ezdxf.math.Vec2.from_deg_angle(0.005)
    msp.add_line((8, start.y), (start.x + 0.05, start.y))
    save(doc, "nearly-full-arc.dxf")


def last_digits():
    """Values a last digit off what they stand for, as programs write
    them: a whole ellipse with parameters 4.1 to 10.38318531 (4.1 + 2 pi to
    ten digits); a circle as an ellipse whose axis was turned a quarter by a
    rotation written to ten digits (90.00000001 degrees: x -7e-10); a
    closed triangle whose last vertex repeats the
    first 1e-12 off; a polyline with two vertices 1e-10 apart; a cubic with
    the knots 0.1 + 0.2 and 0.3 (0.30000000000000004, then 0.3). With them
    what the writer reads of the two ellipses' parameter spans. Then two
    splines whose knots are wrong several times over: five that fall, and
    nine equal interior knots of a cubic; and a line."""
    doc, msp = new("R2000", 1)
    first = msp.add_ellipse((0, 0), major_axis=(4, 0), ratio=0.5, start_param=4.1,
                            end_param=float("%.10g" % (4.1 + 2 * math.pi)))
    second = msp.add_ellipse((12, 0), major_axis=ezdxf.math.Vec3.from_deg_angle(90.00000001, 4), ratio=1)
    msp.add_lwpolyline([(20, 0), (24, 0), (22, 3), (20 + 1e-12, 0)], close=True)
    msp.add_lwpolyline([(30, 0), (34, 0), (34, 1e-10), (34, 3)])
    msp.add_open_spline([(40, 0), (41, 2), (42, 2), (43, 0), (44, 1), (45, 0)], degree=3,
                        knots=[0, 0, 0, 0, 0.1 + 0.2, 0.3, 1, 1, 1, 1])
    save(doc, "last-digits.dxf")
    with open(f"{OUT}/last-digits.json", "w") as f:
        json.dump([e.construction_tool().param_span for e in (first, second)], f)
    doc, msp = new("R2000", 1)
    points = [(i, (i % 2) * 2) for i in range(10)]
    msp.add_open_spline(points, degree=3, knots=[0, 0, 0, 0, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 1, 1, 1, 1])
    msp.add_open_spline([(x + 20, y) for x, y in points] + [(30, 0), (31, 2), (32, 0)], degree=3,
                        knots=[0] * 4 + [0.5] * 9 + [1] * 4)
    msp.add_line((0, -1), (10, -1))
    save(doc, "falling-knots.dxf")


def far_knots():
    """A closed periodic cubic whose knots run from 10^6 on by halves (its
    points within a few units), and the writer's own points of it."""
    doc, msp = new("R2000", 1)
    spline = msp.add_spline()
    spline.set_closed([(0, 0, 0), (40, -5, 0), (55, 25, 0), (30, 40, 0), (-5, 30, 0)], degree=3)
    spline.knots = [1e6 + k / 2 for k in range(len(spline.knots))]
    save(doc, "far-knots.dxf")
    reread = ezdxf.readfile(f"{OUT}/far-knots.dxf").modelspace().query("SPLINE")[0]
    with open(f"{OUT}/far-knots.json", "w") as f:
        json.dump(spline_samples(reread), f)


def hidden_entities():
    """Lines on a layer that is off, on a frozen one and on a locked one, a
    circle on the one that is off, a line made invisible (group 60, which
    the writer keeps but does not write: added as text) and a visible line;
    what the writer reads of each. A drawing of hidden lines alone, and one
    with a line and a line of no length beside them. A paper layout with a
    light polyline and a viewport beside a line in model space."""
    doc, msp = new("R2000", 1)
    doc.layers.add("HIDDEN").off()
    doc.layers.add("COLD").freeze()
    doc.layers.add("FIXED").lock()
    doc.layers.add("CONSTRUCTION")
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "HIDDEN"})
    msp.add_circle((5, 5), 3, dxfattribs={"layer": "HIDDEN"})
    msp.add_line((0, 1), (10, 1), dxfattribs={"layer": "COLD"})
    msp.add_line((0, 2), (10, 2), dxfattribs={"layer": "FIXED"})
    msp.add_line((0, 3), (10, 3), dxfattribs={"layer": "CONSTRUCTION"})
    msp.add_line((0, 4), (10, 4))
    save(doc, "layers.dxf")
    pairs = groups(read_text("layers.dxf"))
    at = next(i for i, (c, v) in enumerate(pairs) if c.strip() == "8" and v == "CONSTRUCTION")
    pairs.insert(at + 1, (" 60", "1"))
    write_bytes("hidden.dxf", join(pairs).encode("ascii"))
    reread = ezdxf.readfile(f"{OUT}/hidden.dxf")
    shown = []
    for e in reread.modelspace():
        layer = reread.layers.get(e.dxf.layer)
        shown.append({"kind": e.dxftype(), "layer": e.dxf.layer,
                      "hidden": bool(layer.is_off() or layer.is_frozen() or e.dxf.get("invisible", 0))})
    with open(f"{OUT}/hidden.json", "w") as f:
        json.dump(shown, f)

    # Only hidden lines; then beside them a line and a line of no length.
    doc, msp = new("R2000", 1)
    doc.layers.add("HIDDEN").off()
    msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "HIDDEN"})
    save(doc, "all-hidden.dxf")
    msp.add_line((0, 1), (10, 1))
    msp.add_line((5, 5), (5, 5))
    save(doc, "hidden-and-invalid.dxf")

    doc, msp = new("R2000", 1)
    msp.add_line((0, 0), (5, 5))
    paper = doc.layouts.get("Layout1")
    paper.add_lwpolyline([(0, 0), (100, 0), (100, 50)])
    paper.add_viewport(center=(50, 50), size=(40, 40), view_center_point=(0, 0), view_height=10)
    save(doc, "paper-viewport.dxf")


for version, name in [("R12", "entities-r12.dxf"), ("R2000", "entities-r2000.dxf"),
                      ("R2010", "entities-r2010.dxf"), ("R2018", "entities-r2018.dxf")]:
    entities(version, name)
ocs()
rational()
paper_space()
units(2, "feet.dxf")
units(14, "decimetres.dxf")
units(6, "metres.dxf")
r12_layouts()
skipped()
degree5()
not_numbers()
counts()
old_after_light()
overstated()
old_polyline_without_end()
degenerate_polylines()
slight_bulge()
extreme_ellipse()
negative_radii()
line_ends_and_end_marks()
unclamped_splines()
slight_bulges()
panels_with_setup()
block_references()
stale_hatches()
smaller_faults()
small_drawings()
full_turns()
text_digit_turns()
reprinted_turns()
reprinted_ellipses()
few_digit_turns()
writer_precision_arcs()
angle_routines()
nearly_full_bulges()
nearly_full_arc()
last_digits()
far_knots()
hidden_entities()
