#!/usr/bin/env python3
"""Checks scripts/unity-groups.py on a small tree: sources whose private
names would clash in one unit are never grouped together, the others are."""
import os
import subprocess
import sys
import tempfile

root = sys.argv[1]
script = os.path.join(root, "scripts", "unity-groups.py")

FILES = {
    # Both keep a helper of the same name to themselves.
    "a.cpp": "namespace {\n\nint helper()\n{\n    return 1;\n}\n\n} // namespace\nint a() { return helper(); }\n",
    "b.cpp": "namespace {\n\nint helper()\n{\n    return 2;\n}\n\n} // namespace\nint b() { return helper(); }\n",
    # A private struct named as a header of another source names its class.
    "c.cpp": "namespace {\nstruct Shape\n{\n};\n} // namespace\n",
    "shape.h": "#pragma once\nclass Shape;\n",
    "d.cpp": "#include \"shape.h\"\nint d() { return 4; }\n",
    # Opens a namespace whose names meet a name another source's header
    # declares for something else.
    "geo.h": "#pragma once\nnamespace geo {\nstruct Point\n{\n};\n} // namespace geo\n",
    "e.cpp": "#include \"geo.h\"\nusing namespace geo;\nint e() { return 5; }\n",
    "point.h": "#pragma once\nstruct Point\n{\n};\n",
    "f.cpp": "#include \"point.h\"\nPoint f() { return {}; }\n",
    # Clashes with nothing.
    "g.cpp": "int g() { return 7; }\n",
}

with tempfile.TemporaryDirectory() as d:
    for name, text in FILES.items():
        with open(os.path.join(d, name), "w") as f:
            f.write(text)
    sources = [os.path.join(d, n) for n in sorted(FILES) if n.endswith(".cpp")]
    out = subprocess.run([sys.executable, script, "10"] + sources, check=True, capture_output=True,
                         text=True).stdout
    group = {}
    for line in out.splitlines():
        g, path = line.split("|", 1)
        group[os.path.basename(path)] = g

failed = False
for x, y in (("a.cpp", "b.cpp"), ("c.cpp", "d.cpp"), ("e.cpp", "f.cpp")):
    if x in group and y in group and group[x] == group[y]:
        print(f"{x} and {y} share group {group[x]}: their names clash")
        failed = True
if "g.cpp" not in group:
    print("g.cpp clashes with nothing but was left out of every group")
    failed = True
print(out if failed else f"{len(group)} sources grouped, no clash in a group")
sys.exit(1 if failed else 0)
