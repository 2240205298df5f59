#!/usr/bin/python3
"""Writes the table of angle texts the drawing import is judged on:

    /usr/bin/python3 angle_table.py OUT_DIR

One drawing per writer: python3-ezdxf writes ARCs, ELLIPSEs and
nearly full bulges, and every real number of the file (its header too)
is then printed again as that writer prints numbers: "%.Ng" for N = 5 to
17, "%.Nf" for N = 1 to 15, the shortest text that reads back written
without a trailing ".0" ("shortest"), and ezdxf's own text ("ezdxf").
Then writers whose numbers come from more than one routine: the angles
printed otherwise than the coordinates and radius (fixed decimals beside
significant digits, the shortest text beside a cut one, and both ways
round in precision), a header of one writer over entities of another
(a header value or time stamp printed with more digits than any entity
number), writers of fixed decimals that print whole numbers bare
("0", "6.2832"), Python's str(round(x, N)) ("2.0", "8.283185307"), and
writers of single-precision floats (every digit of the float, or its
shortest text). Beside each drawing, OUT_DIR/<writer>.json lists its
cases in file order of their kind: what was written (a full turn, an arc
short of one by a gap, a sliver of that gap), the texts of its angles,
what the texts say exactly (Python's decimals), how far the angle
routine's own precision leaves them open, and what ezdxf reads of the
printed file."""
import json
import math
import random
import struct
import sys
from decimal import Decimal

import ezdxf
import ezdxf.math

OUT = sys.argv[1]
SINGLE = ([f"%.{n}g" for n in range(5, 18)] + [f"%.{n}f" for n in range(1, 16)]
          + ["shortest", "ezdxf"])
# Writers of more than one routine: (name, angles, other entity numbers,
# header). None prints as ezdxf wrote it.
MIXED = [
    ("coords-f6-angles-g", "%g", "%.6f", "%.6f"),
    ("coords-f6-angles-g10", "%.10g", "%.6f", "%.6f"),
    ("coords-shortest-angles-g8", "%.8g", "shortest", "shortest"),
    ("coords-shortest-angles-f12", "%.12f", "shortest", "shortest"),
    ("coords-g10-angles-g", "%g", "%.10g", "%.10g"),
    ("coords-g10-angles-g5", "%.5g", "%.10g", "%.10g"),
    ("coords-g-angles-g10", "%.10g", "%g", "%g"),
    ("coords-g-angles-f6", "%.6f", "%g", "%g"),
    ("coords-g-angles-shortest", "shortest", "%g", "%g"),
    ("header-g7-entities-g", "%g", "%g", "%.7g"),
    ("header-g16-entities-g15", "%.15g", "%.15g", "%.16g"),
    ("header-g17-entities-g15", "%.15g", "%.15g", "%.17g"),
    ("header-ezdxf-entities-g5", "%.5g", "%.5g", None),
    ("fixed4-bare", "fixed4-bare", "fixed4-bare", "fixed4-bare"),
    ("round9", "round9", "round9", "round9"),
    ("round10", "round10", "round10", "round10"),
    ("float32-digits", "float32-digits", "float32-digits", "float32-digits"),
    ("float32-shortest", "float32-shortest", "float32-shortest", "float32-shortest"),
]
WRITERS = [(w, w, w, w) for w in SINGLE] + MIXED
REAL = set(range(10, 60)) | set(range(110, 150)) | set(range(210, 240)) | set(range(460, 470)) \
    | set(range(1010, 1060))
GAPS = [0.5, 1e-1, 5e-2, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12]


def float32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def float32_ulp(v):
    f = abs(float32(v))
    bits = struct.unpack("I", struct.pack("f", f))[0]
    return struct.unpack("f", struct.pack("I", bits + 1))[0] - f


def text(writer, v):
    if writer == "shortest":
        t = repr(float(v))
        return t[:-2] if t.endswith(".0") else t
    if writer == "ezdxf":
        return repr(float(v))
    if writer == "fixed4-bare":
        # JavaScript's toFixed(4) for what is not an integer.
        return str(int(v)) if float(v).is_integer() else "%.4f" % v
    if writer.startswith("round"):
        return str(round(float(v), int(writer[5:])))
    if writer == "float32-digits":
        # The float's value, every digit the double's shortest text needs.
        t = repr(float32(v))
        return t[:-2] if t.endswith(".0") else t
    if writer == "float32-shortest":
        f = float32(v)
        # Java's and .NET's text of a float: the fewest significant digits
        # that read back as it, without an exponent in the usual range.
        for p in range(1, 10):
            t = "%.*g" % (p, f)
            if float32(float(t)) == f:
                break
        if "e" in t and 1e-4 <= abs(f) < 1e16:
            t = format(Decimal(t), "f")
        return t
    return writer % v


def half_unit(writer, v):
    """How far the writer's text of v may lie from v: half a unit of its
    last digit (for significant digits, at the size of v), and what the
    double itself holds."""
    v = abs(v)
    ulp = math.ulp(v) if v else 0.0
    if writer.startswith("%") and writer.endswith("g"):
        n = 6 if writer == "%g" else int(writer[2:-1])
        return max(0.5 * 10.0 ** (math.floor(math.log10(v)) - n + 1), ulp) if v else 0.0
    if writer.startswith("%") and writer.endswith("f"):
        return max(0.5 * 10.0 ** -int(writer[2:-1]), ulp)
    if writer == "fixed4-bare":
        return max(0.5e-4, ulp)
    if writer.startswith("round"):
        return max(0.5 * 10.0 ** -int(writer[5:]), ulp)
    if writer.startswith("float32"):
        # Rounded to the float, and the float's text read back.
        return float32_ulp(v) if v else 0.0
    return ulp


def starts(rng):
    """Starts whole, fractional, negative, beyond a turn, near 1e6 and 1e9."""
    out = [("whole", a) for a in (0.0, 1.0, 10.0, 100.0, -270.0, -300.0, -413.0, 359.0)]
    out += [("fractional", rng.uniform(0, 360)) for _ in range(3)]
    out += [("negative", rng.uniform(-720, 0)) for _ in range(2)]
    out += [("beyond", rng.uniform(360, 7200)) for _ in range(2)]
    out += [("1e6", 1e6 + rng.uniform(0, 1000)) for _ in range(2)]
    out += [("1e9", 1e9 + rng.uniform(0, 1000)) for _ in range(2)]
    return out


def cases(rng, turn, starts_):
    """(start class, case kind, gap, start, end): a full turn; an arc short
    of one by each gap, written up to a turn (a + turn - g) and as the
    same arc ended within the first turn (a - g); a sliver of each gap."""
    out = []
    for cls, a in starts_:
        out.append((cls, "turn", 0.0, a, a + turn))
        for g in GAPS:
            out.append((cls, "gap", g, a, a + turn - g))
            out.append((cls, "gap", g, a, a - g))
            out.append((cls, "sliver", g, a, a + g))
    # Circles from random starts of every size, for the last digit a sum
    # in doubles may move.
    for _ in range(150):
        a = rng.choice([-1, 1]) * 10 ** rng.uniform(-1, 9.3)
        out.append(("random", "turn", 0.0, a, a + turn))
    return out


def exact_span(ta, tb):
    return Decimal(tb) - Decimal(ta)


def record(writer, kind, cls, what, g, a, b, ta, tb, turn, ezdxf_span):
    u = half_unit(writer, a) + half_unit(writer, b)
    # What the doubles hold: the writer's sum, and the range the import
    # keeps in radians (a few units in the last place of a turn).
    slack = 4 * math.ulp(max(abs(a), abs(b), turn)) + 8 * sys.float_info.epsilon * turn
    span = exact_span(ta, tb)
    return {"kind": kind, "startClass": cls, "written": what, "gap": g, "start": ta, "end": tb,
            "textSpan": float(span), "open": u, "slack": slack,
            # The writer cannot tell a turn from its start at all.
            "representable": u < turn / 4,
            "expressible": g >= 2 * (u + slack),
            "ezdxfSpan": ezdxf_span}


ANGLES = {"ARC": {"50", "51"}, "ELLIPSE": {"41", "42"}}


def reprint(path, angles, others, header):
    """Prints every real number again: the angles of ARCs and ELLIPSEs by
    one routine, the entities' other numbers by another, the header's by a
    third (None: as ezdxf wrote it)."""
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").split("\n")
    section, entity = None, None
    for i in range(0, len(lines) - 1, 2):
        code, value = lines[i].strip(), lines[i + 1].strip()
        if code == "2" and lines[i - 2].strip() == "0" and lines[i - 1].strip() == "SECTION":
            section = value
        if code == "0":
            entity = value
            continue
        if not (code.lstrip("-").isdigit() and int(code) in REAL):
            continue
        writer = header if section == "HEADER" else \
            angles if code in ANGLES.get(entity, ()) else others
        if writer in (None, "ezdxf"):
            continue
        try:
            lines[i + 1] = text(writer, float(value))
        except ValueError:
            pass
    with open(path, "wb") as f:
        f.write("\n".join(lines).encode("ascii"))


def entity_texts(path, kind, codes):
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").split("\n")
    found, current = [], None
    for i in range(0, len(lines) - 1, 2):
        c, v = lines[i].strip(), lines[i + 1].strip()
        if c == "0":
            current = {} if v == kind else None
            if current is not None:
                found.append(current)
        elif current is not None and c in codes:
            current.setdefault(c, []).append(v)
    return found


def write(row, index):
    name, writer, others, header = row
    rng = random.Random(20261218 + index)
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4
    msp = doc.modelspace()
    arcs = cases(rng, 360.0, starts(rng))
    for i, (_, _, _, a, b) in enumerate(arcs):
        msp.add_arc((20 * (i % 40), 20 * (i // 40)), rng.uniform(1, 9), a, b)
    ellipse_starts = [("whole", p) for p in (0.0, 1.0, 10.0, -3.0)] + [("fractional", rng.uniform(-7, 7))]
    ellipse_starts += [("beyond", 100 + rng.uniform(0, 10)), ("1e6", 1e6 + rng.uniform(0, 10))]
    ellipses = [c for c in cases(rng, 2 * math.pi, ellipse_starts) if c[0] != "random"]
    for i, (_, _, _, p, q) in enumerate(ellipses):
        msp.add_ellipse((20 * (i % 40), -40 - 20 * (i // 40)), major_axis=(rng.uniform(2, 8), 0), ratio=0.5,
                        start_param=p, end_param=q)
    bulges = []
    for i, g in enumerate(GAPS * 3):
        a, r = rng.uniform(0, 2 * math.pi), rng.uniform(1, 9)
        theta = 2 * math.pi - math.radians(g)
        cx, cy = 20 * (i % 40), -400 - 20 * (i // 40)
        p = (cx + r * math.cos(a), cy + r * math.sin(a))
        q = (cx + r * math.cos(a + theta), cy + r * math.sin(a + theta))
        msp.add_lwpolyline([(p[0], p[1], math.tan(theta / 4)), (q[0], q[1], 0)], format="xyb")
        bulges.append((g, p, q, r))
    if name in SINGLE:
        name = {"shortest": "shortest", "ezdxf": "ezdxf"}.get(writer, writer.replace("%.", "p").replace(".", ""))
    path = f"{OUT}/{name}.dxf"
    doc.saveas(path)
    reprint(path, writer, others, header)
    read = ezdxf.readfile(path).modelspace()
    rows = []
    for (cls, what, g, a, b), t, e in zip(arcs, entity_texts(path, "ARC", {"50", "51"}), read.query("ARC")):
        rows.append(record(writer, "ARC", cls, what, g, a, b, t["50"][-1], t["51"][-1], 360.0,
                           ezdxf.math.arc_angle_span_deg(e.dxf.start_angle, e.dxf.end_angle)))
    for (cls, what, g, p, q), t, e in zip(ellipses, entity_texts(path, "ELLIPSE", {"41", "42"}),
                                          read.query("ELLIPSE")):
        rows.append(record(writer, "ELLIPSE", cls, what, g, p, q, t["41"][-1], t["42"][-1], 2 * math.pi,
                           e.construction_tool().param_span))
    vertices = entity_texts(path, "LWPOLYLINE", {"10", "20", "42"})
    for (g, p, q, r), e, t in zip(bulges, read.query("LWPOLYLINE"), vertices):
        parts = list(e.virtual_entities())
        span = ezdxf.math.arc_angle_span_deg(parts[0].dxf.start_angle, parts[0].dxf.end_angle) \
            if parts and parts[0].dxftype() == "ARC" else None
        # The vertices' texts must tell the ends of the gap apart.
        u = max(half_unit(others, v) for v in (*p, *q))
        chord = 2 * r * math.sin(math.radians(g) / 2)
        rows.append({"kind": "BULGE", "startClass": "fractional", "written": "gap", "gap": g,
                     "open": u, "representable": True, "expressible": chord >= 8 * u + 1e-9 * r,
                     "textSpan": 360.0 - g, "ezdxfSpan": span,
                     "vertices": [t["10"][0], t["20"][0], t["10"][1], t["20"][1]], "bulge": t["42"][0]})
    with open(f"{OUT}/{name}.json", "w") as f:
        json.dump({"writer": name, "angleWriter": writer, "drawing": f"{name}.dxf", "cases": rows}, f)
    return name


with open(f"{OUT}/writers.json", "w") as f:
    json.dump([write(row, i) for i, row in enumerate(WRITERS)], f)
