#!/usr/bin/env python3
"""Fails when the units of a folder tree include one another in a loop.

A unit is a header and its source of the same base name; unit A uses unit B
when either file of A includes B's header. Tests are left out. Prints each
loop (its units and the include lines inside it) and exits 1.

    unit-loops.py SOURCE_ROOT FOLDER...
"""
import importlib.util
import os
import re
import sys

# The loop search is the folder graph's (scripts/folder-graph.py).
_spec = importlib.util.spec_from_file_location(
    "folder_graph", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "folder-graph.py"))
folder_graph = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(folder_graph)

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def units_of(root, folder):
    units = {}
    for d, dirs, files in os.walk(os.path.join(root, folder)):
        dirs[:] = [x for x in dirs if x != "tests"]
        for f in files:
            if f.endswith((".h", ".cpp")):
                path = os.path.relpath(os.path.join(d, f), root)
                units.setdefault(os.path.splitext(path)[0], []).append(path)
    return units


def uses_of(root, units):
    uses = {}
    for unit, paths in units.items():
        lines = []
        for p in paths:
            with open(os.path.join(root, p), encoding="utf-8", errors="replace") as fh:
                for inc in INCLUDE.findall(fh.read()):
                    other = os.path.splitext(inc)[0]
                    if other in units and other != unit:
                        lines.append((p, inc, other))
        uses[unit] = lines
    return uses


def loops(uses):
    """The strongly connected sets of more than one unit."""
    graph = {unit: [other for _, _, other in lines] for unit, lines in uses.items()}
    return folder_graph.loops(list(uses), graph)


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip())
        return 2
    root, failed = argv[1], False
    for folder in argv[2:]:
        units = units_of(root, folder)
        uses = uses_of(root, units)
        for group in loops(uses):
            failed = True
            print(f"{folder}: units in a loop: {', '.join(group)}")
            members = set(group)
            for unit in group:
                for path, inc, other in uses[unit]:
                    if other in members:
                        print(f"  {path} includes {inc}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
