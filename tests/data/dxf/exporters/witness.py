#!/usr/bin/python3
"""Writes what the independent reader (Debian's python3-ezdxf) makes of
each ARC and ELLIPSE of the exporters' drawings, once, by hand, after the
drawings were written:

    /usr/bin/python3 witness.py DIR

For every DIR/<name>.dxf, DIR/<name>-ezdxf.json lists its ARCs, ELLIPSEs
and CIRCLEs in file order, {"kind", "span", "start", "end", "centre"}:
the span ezdxf reads (degrees for an ARC and a CIRCLE, radians for an
ELLIPSE's parameters), the two angle texts as written and the centre, by
which the tests find what the writer was asked to draw there."""
import glob
import json
import os
import sys

import ezdxf
import ezdxf.math


def texts(path, kind, codes):
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8", "replace").replace("\r\n", "\n").split("\n")
    found, current = [], None
    for i in range(0, len(lines) - 1, 2):
        c, v = lines[i].strip(), lines[i + 1].strip()
        if c == "0":
            current = {} if v == kind else None
            if current is not None:
                found.append(current)
        elif current is not None and c in codes:
            current[c] = v
    return found


for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.dxf"))):
    space = ezdxf.readfile(path).modelspace()
    arcs = iter(texts(path, "ARC", {"50", "51"}))
    ellipses = iter(texts(path, "ELLIPSE", {"41", "42"}))
    rows = []
    # In file order: a CIRCLE is read as a whole ellipse, counted with them.
    for e in space:
        kind = e.dxftype()
        if kind == "ARC":
            t = next(arcs)
            span = ezdxf.math.arc_angle_span_deg(e.dxf.start_angle, e.dxf.end_angle)
            start, end = t.get("50", "0"), t.get("51", "0")
        elif kind == "ELLIPSE":
            t = next(ellipses)
            span = e.construction_tool().param_span
            start, end = t.get("41", "0"), t.get("42", "6.283185307179586")
        elif kind == "CIRCLE":
            span, start, end = 360.0, "", ""
        else:
            continue
        rows.append({"kind": kind, "span": span, "start": start, "end": end,
                     "centre": [e.dxf.center.x, e.dxf.center.y]})
    with open(path[:-4] + "-ezdxf.json", "w") as f:
        json.dump(rows, f)
