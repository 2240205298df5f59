#!/usr/bin/env python3
"""Groups a target's sources for a unity build.

A unity build compiles several sources as one unit, so the headers they share
are read once. Names a source keeps to itself (an unnamed namespace's helpers,
static functions, file-level constants, aliases and macros) then meet the
other sources of the unit and the headers those include: two sources that
define the same such name, or one that defines a name a header of the other
declares, never share a group here. A source with a file-level
using-directive joins a group only when the names of the namespace it opens
meet no name of the group's other sources and their headers; a name a system
header declares for something else than a header of ours (SYSTEM_NAMES)
keeps the two includers apart. Sources listed in scripts/unity-exclude.txt
are compiled alone (for a clash these rules cannot see).

    unity-groups.py <batch size> <source>...

Prints one line per grouped source, "<group>|<source>"; sources left out are
not printed.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Definitions that start at the first column (the code's style indents no
# namespace body), unqualified, so a Class::member definition is not one.
PATTERNS = [
    re.compile(r"^(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)"),
    re.compile(r"^using\s+(\w+)\s*="),
    re.compile(r"^typedef\b.*?(\w+)\s*;"),
    re.compile(r"^#\s*define\s+(\w+)"),
    # Functions and variables: a type, then an unqualified name.
    re.compile(r"^(?!return\b|if\b|for\b|while\b|switch\b|case\b|else\b|do\b|delete\b|throw\b|goto\b|"
               r"namespace\b|using\b|template\b|public\b|private\b|protected\b|TEST)"
               r"[A-Za-z_][\w:<>,\*&\s]*?[\s\*&>](\w+)\s*(?:\(|=|\{|\[|;)"),
]
KEYWORDS = {"const", "constexpr", "static", "inline", "override", "final", "noexcept", "operator", "main"}


USING = re.compile(r"^using\s+namespace\s+([\w:]+)")
NAMESPACE = re.compile(r"^namespace\s+([\w:]+)\s*\{")
NAMESPACE_END = re.compile(r"^\}\s*//\s*namespace\s+([\w:]+)")
_scanned = {}


def scan(path):
    """A file's file-level names, the namespaces its using-directives open,
    and the names it declares inside each named namespace."""
    if path in _scanned:
        return _scanned[path]
    names, opens, inside = set(), set(), {}
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        text = ""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    stack = []
    for line in text.splitlines():
        m = USING.match(line)
        if m:
            opens.add(m.group(1).split("::")[-1])
            continue
        m = NAMESPACE.match(line)
        if m:
            stack.append(m.group(1).split("::")[-1])
            continue
        if NAMESPACE_END.match(line) and stack:
            stack.pop()
            continue
        if not line or line[0] in " \t}/{":
            continue
        if line.startswith("template"):
            line = re.sub(r"^template\s*<[^>]*>\s*", "", line)
        for p in PATTERNS:
            m = p.match(line)
            if m and m.group(1) not in KEYWORDS:
                if p is PATTERNS[-1] and "::" in line[: m.start(1)][-2:]:
                    continue
                names.add(m.group(1))
                if stack:
                    inside.setdefault(stack[-1], set()).add(m.group(1))
                break
    system = set()
    for inc in SYSTEM_INCLUDE.findall(text):
        system |= SYSTEM_NAMES.get(inc, set())
    _scanned[path] = (names, opens, inside, INCLUDE.findall(text), system)
    return _scanned[path]


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)
# Names a system header declares at file level that a header of ours
# declares too (for a different thing): the two never meet in one unit.
SYSTEM_NAMES = {"fcntl.h": {"file_handle"}}
_included = {}


def included(path):
    """The names the project's headers a file includes (transitively)
    declare at file level, each with the headers declaring it, and the
    same per named namespace."""
    if path in _included:
        return _included[path]
    _included[path] = ({}, {}, set())  # an include loop ends here
    names, inside, system = {}, {}, set(scan(path)[4])
    for inc in scan(path)[3]:
        for base in (os.path.dirname(path), ROOT):
            h = os.path.normpath(os.path.join(base, inc))
            if os.path.isfile(h):
                break
        else:
            continue
        own = scan(h)
        below = included(h)
        system |= below[2]
        for n in own[0]:
            names.setdefault(n, set()).add(h)
        for n, where in below[0].items():
            names.setdefault(n, set()).update(where)
        for ns, found in own[2].items():
            for n in found:
                inside.setdefault(ns, {}).setdefault(n, set()).add(h)
        for ns, found in below[1].items():
            for n, where in found.items():
                inside.setdefault(ns, {}).setdefault(n, set()).update(where)
    _included[path] = (names, inside, system)
    return _included[path]


def clash(a, b):
    """Whether two name -> declaring headers maps share a name declared in
    different headers."""
    if len(a) > len(b):
        a, b = b, a
    return any(n in b and b[n] != w for n, w in a.items())


def merge(into, names):
    for n, w in names.items():
        into.setdefault(n, set()).update(w)


def excluded():
    path = os.path.join(ROOT, "scripts", "unity-exclude.txt")
    out = set()
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    out.add(os.path.normpath(os.path.join(ROOT, line)))
    return out


def main():
    size = int(sys.argv[1])
    sources = [s for s in sys.argv[2:] if s.endswith((".cpp", ".cc", ".cxx"))]
    skip = excluded()
    # A group takes sources in the target's order, the order of the unit;
    # a source with a using-directive closes its group, so that the
    # namespace it opens reaches no source after it.
    # [private names, header names, members, opened names, system names]
    groups = []
    for s in sources:
        if os.path.normpath(s) in skip:
            continue
        names, opens = scan(s)[:2]
        seen, inside, system = included(s)
        # A using-directive brings a namespace's names into the rest of the
        # unit: they must meet no other declaration of the same name.
        opened = {}
        for n in opens:
            merge(opened, inside.get(n, {}))
        for g in groups:
            if len(g[2]) >= size:
                continue
            if g[0] & (names | seen.keys()) or names & g[1].keys():
                continue
            if g[0] & opened.keys() or names & g[3].keys():
                continue
            if clash(opened, g[1]) or clash(opened, g[3]) or clash(seen, g[3]):
                continue
            if system & g[1].keys() or g[4] & seen.keys():
                continue
            g[0].update(names)
            merge(g[1], seen)
            g[2].append(s)
            merge(g[3], opened)
            g[4] |= system
            break
        else:
            g = [set(names), {}, [s], {}, set(system)]
            merge(g[1], seen)
            merge(g[3], opened)
            groups.append(g)
    for i, g in enumerate(groups):
        members = g[2]
        if len(members) < 2:
            continue
        for s in members:
            print(f"g{i}|{s}")


if __name__ == "__main__":
    main()
