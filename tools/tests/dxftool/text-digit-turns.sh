# Circles written as ARCs by an independent writer (python3-ezdxf, afresh
# for the run where it is installed, else the kept copies) with their angles
# rounded to 6 decimals and to 6 to 17 significant digits, or with every
# number printed again with 6 to 17 digits or decimals, and arcs short of a
# turn, put on a board: per format, the circles written, the circle carvings
# made, the written circles missed, the arcs whose texts tell them from a
# turn (worked out exactly by the writer's script) and the outlines they
# became, the carvings of single points, and how many of those the report
# names as smaller than a cell.
source "$(dirname "$0")/../dxftool-start.bash"
drawings=$data/dxf/ezdxf
if /usr/bin/python3 -c 'import ezdxf' 2> /dev/null; then
  /usr/bin/python3 "$drawings/make_drawings.py" "$tmp" || exit 1
  drawings=$tmp
fi
for drawing in text-digit-turns reprinted-turns; do
  echo "$drawing:"
  "$dxftool" "$drawings/$drawing.dxf" --board "$tmp/out.mpc" > "$tmp/report.txt"
  echo "dxftool: $?"
  "$projecttool" "$tmp/out.mpc" > "$tmp/board.txt"
  echo "projecttool: $?"
  python3 - "$drawings/$drawing.json" "$tmp/board.txt" "$tmp/report.txt" << 'PY'
import json, re, sys
writer = json.load(open(sys.argv[1]))
carvings = {}
for line in open(sys.argv[2]):
    m = re.match(r'\s*carving (\S+) "CircularArc(\d+)" .* vertices (\d+)', line)
    if m:
        carvings[int(m.group(2)) - 1] = (m.group(1), int(m.group(3)))
small = set()
for line in open(sys.argv[3]):
    m = re.search(r'which may come to a board as single points: (.*)\.$', line.strip())
    if m:
        small = set(m.group(1).split(", "))
print(f"carvings {len(carvings)} of {len(writer)} arcs")
rows = {}
for i, w in enumerate(writer):
    kind, vertices = carvings[i]
    r = rows.setdefault(w["format"], {"written": 0, "circles": 0, "missed": 0, "told": 0, "outlines": 0,
                                      "points": 0, "named": 0})
    r["written"] += w["written"] == "circle"
    r["circles"] += kind == "circle"
    r["missed"] += w["written"] == "circle" and kind != "circle"
    if w["written"] == "arc" and not w["textFull"]:
        r["told"] += 1
        r["outlines"] += kind == "outline"
    if vertices <= 1:
        r["points"] += 1
        r["named"] += f"CircularArc{i + 1}" in small
for f, r in rows.items():
    print(f"{f}: {r['written']} circles written, {r['circles']} circle carvings, written circles missed "
          f"{r['missed']}; {r['told']} arcs their texts tell from a turn, {r['outlines']} arc outlines; "
          f"{r['points']} points, {r['named']} named")
PY
done
