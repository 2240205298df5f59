# Circles written as ARCs by an independent writer (python3-ezdxf, afresh
# for the run where it is installed, else the kept copy) with their angles
# rounded to 6 decimals and to 6 to 17 significant digits, put on a board:
# per format, the circles written, the circle carvings made, whether every
# arc the writer reads as a circle is one, and what the arcs really short of
# a full turn (and the slivers that 6 and 8 digits make of some circles)
# became.
set -u
dxftool=$1
projecttool=$(dirname "$dxftool")/projecttool
data=$(cd "$(dirname "$0")/../../../tests/data" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp
drawings=$data/dxf/ezdxf
if /usr/bin/python3 -c 'import ezdxf' 2> /dev/null; then
  /usr/bin/python3 "$drawings/make_drawings.py" "$tmp" || exit 1
  drawings=$tmp
fi
"$dxftool" "$drawings/text-digit-turns.dxf" --board "$tmp/out.mpc" > /dev/null
echo "dxftool: $?"
"$projecttool" "$tmp/out.mpc" > "$tmp/board.txt"
echo "projecttool: $?"
python3 - "$drawings/text-digit-turns.json" "$tmp/board.txt" << 'PY'
import json, re, sys
writer = json.load(open(sys.argv[1]))
carvings = {}
for line in open(sys.argv[2]):
    m = re.match(r'\s*carving (\S+) "CircularArc(\d+)" .* vertices (\d+)', line)
    if m:
        carvings[int(m.group(2)) - 1] = (m.group(1), int(m.group(3)))
print(f"carvings {len(carvings)} of {len(writer)} arcs")
rows = {}
for i, w in enumerate(writer):
    kind, vertices = carvings[i]
    r = rows.setdefault(w["format"], {"written": 0, "circles": 0, "missed": 0, "short": 0, "outlines": 0, "points": 0})
    r["written"] += w["written"] == "circle"
    r["circles"] += kind == "circle"
    r["missed"] += w["span"] == 360.0 and kind != "circle"
    if kind != "circle" and w["span"] >= 1:
        r["short"] += 1
        r["outlines"] += kind == "outline" and vertices > 1
    r["points"] += vertices <= 1
for f, r in rows.items():
    print(f"{f}: {r['written']} circles written, {r['circles']} circle carvings, writer's circles missed "
          f"{r['missed']}; {r['short']} arcs short of a turn, {r['outlines']} arc outlines; {r['points']} points")
PY
