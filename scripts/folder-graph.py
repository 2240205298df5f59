#!/usr/bin/env python3
"""The graph of the top-level source folders drawn from the include lines.

    folder-graph.py SOURCE_ROOT [--dot] [--evidence FROM TO] [--check FLOORS]

Prints one line per edge "from -> to (n includes)" and then the loops
(strongly connected sets of more than one folder); exits 1 when there is a
loop. --dot prints the graph for Graphviz instead. --evidence lists the
include lines behind one edge. --check reads the floor order (FLOORS: one
line a floor, the lowest first, its folders separated by blanks; # starts a
comment) and fails on every include of a folder above, on a folder that
includes one beside it that includes it back, and on a source folder that has
no floor.
"""
import os
import re
import sys

SKIP = {"build", "tests", ".git", "share", "docs", "screenshots", "cmake", "scripts"}
EXTS = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folders(root):
    return sorted(d for d in os.listdir(root)
                  if os.path.isdir(os.path.join(root, d)) and d not in SKIP
                  and not d.startswith(".") and not d.startswith("build"))


def edges(root):
    tops = set(folders(root))
    found = {}
    for top in tops:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(EXTS):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for inc in INCLUDE.findall(text):
                    head = inc.split("/", 1)[0]
                    if "/" in inc and head in tops and head != top:
                        found.setdefault((top, head), []).append(
                            (os.path.relpath(path, root), inc))
    return found


def loops(nodes, graph):
    """Tarjan's strongly connected components of more than one node, walked
    without recursion (unit graphs run deeper than Python's stack)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = 0
    for start in nodes:
        if start in index:
            continue
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on.add(start)
        work = [(start, iter(graph.get(start, ())))]
        while work:
            v, edges = work[-1]
            advanced = False
            for w in edges:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(graph.get(w, ()))))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))
    return out


def read_floors(path):
    floors = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            names = line.split("#", 1)[0].split()
            if names:
                height = len(set(floors.values()))
                for name in names:
                    floors[name] = height
    return floors


def check(root, found, floors_path):
    """The faults of the include graph against the floor order, one a line."""
    floors = read_floors(floors_path)
    faults = [f"{top}: a source folder with no floor in {floors_path}"
              for top in folders(root) if top not in floors]
    for (a, b), why in sorted(found.items()):
        if a not in floors or b not in floors:
            continue
        path, inc = why[0]
        if floors[b] > floors[a]:
            faults.append(f"{a} includes {b}, a floor above it ({path}: {inc})")
        elif floors[b] == floors[a] and (b, a) in found and a < b:
            back = found[(b, a)][0]
            faults.append(f"{a} and {b} on one floor include each other "
                          f"({path}: {inc}; {back[0]}: {back[1]})")
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip())
        return 2
    root = argv[1]
    found = edges(root)
    if "--evidence" in argv:
        i = argv.index("--evidence")
        for path, inc in found.get((argv[i + 1], argv[i + 2]), []):
            print(f"{path}: {inc}")
        return 0
    if "--check" in argv:
        faults = check(root, found, argv[argv.index("--check") + 1])
        for fault in faults:
            print(fault)
        if not faults:
            print(f"the includes of {len(folders(root))} top-level folders run down their floors")
        return 1 if faults else 0
    if "--dot" in argv:
        print("digraph folders {")
        for (a, b), why in sorted(found.items()):
            print(f'  "{a}" -> "{b}" [label={len(why)}];')
        print("}")
        return 0
    graph = {}
    for (a, b), why in sorted(found.items()):
        graph.setdefault(a, []).append(b)
        print(f"{a} -> {b} ({len(why)} includes)")
    bad = loops(folders(root), graph)
    for comp in bad:
        print("loop: " + " ".join(comp))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
