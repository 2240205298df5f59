#!/usr/bin/python3
"""Writes the drawings of tests/data/dxf/ezdxf with python3-ezdxf, an
independent writer of the format. Run it again after changing it:

    /usr/bin/python3 tests/data/dxf/ezdxf/make_drawings.py tests/data/dxf/ezdxf

The tests compute what they expect from the numbers written here; keep the
two in step."""
import math
import sys

import ezdxf

OUT = sys.argv[1] if len(sys.argv) > 1 else "."


def new(version, units=None):
    doc = ezdxf.new(version)
    if units is not None:
        doc.header["$INSUNITS"] = units
    return doc, doc.modelspace()


def save(doc, name):
    doc.saveas(f"{OUT}/{name}")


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
