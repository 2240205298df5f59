#!/usr/bin/env python3
"""Checks that the translation units of a build also compile with clang.

GCC accepts some code that clang rejects, and the fuzz build uses clang, so
the tests run clang's front end (-fsyntax-only: parsing and semantic checks,
no code) over the sources of the build's compile database, with the same
definitions, include folders and warnings. By default only what the fuzz
build compiles is checked (it builds no tests or benchmarks): the sources in
a tests/, bench/ or testtools/ folder and the test programs' moc
compilations (and a unity build's groups of test sources) are left out,
which roughly halves the time; --all checks them too.

    clang-syntax.py <build folder> [-j N] [--all]

The build must have been configured and built (moc output and generated
headers are parsed too). GCC's precompiled headers cannot be read by clang:
one clang precompiled header is made per distinct set of definitions and
used in their place. A delete through a type that is only declared is an
error here whatever the build's warnings. Exit status 1 when any unit fails,
with its errors.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time


def split(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def front_end_flags(args, source):
    """The flags clang needs of a GCC command line: no output, no code
    generation, no GCC precompiled header; the forced include's name."""
    flags, pch = [], None
    i = 1  # past the compiler
    while i < len(args):
        a = args[i]
        if a in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if a == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            pch = args[i + 1]
            i += 2
            continue
        if a in ("-c", "-Winvalid-pch", "-MD", "-MMD") or a == source:
            i += 1
            continue
        if a.startswith(("-O", "-g")):
            i += 1
            continue
        flags.append(a)
        i += 1
    return flags, pch


# Warnings that are faults whatever the build's flags say: a delete through
# a type that is only declared runs no destructor.
REFUSED = ["-Werror=delete-incomplete"]

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEST_FOLDERS = {"tests", "bench", "testtools"}


def test_only(source, build):
    """Whether a unit belongs to a test or benchmark program only (the fuzz
    build configures none): judged by the folders below the source root or,
    for generated files, below the build folder."""
    path = os.path.abspath(source)
    build = os.path.abspath(build)
    root = build if path.startswith(build + os.sep) else SOURCE_ROOT
    folders = os.path.relpath(path, root).split(os.sep)[:-1]
    return any(f in TEST_FOLDERS or f.endswith(("_tests_autogen", "_tests.dir")) for f in folders)


def definitions(flags):
    return tuple(f for f in flags if f.startswith(("-D", "-U", "-std=", "-f")))


def run(cmd):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return p.returncode, p.stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("-j", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--clang", default="clang++")
    ap.add_argument("--all", action="store_true", help="check the tests and benchmarks too")
    opts = ap.parse_args()
    if not shutil.which(opts.clang):
        print(f"clang-syntax: {opts.clang} is missing", file=sys.stderr)
        return 2
    with open(os.path.join(opts.build, "compile_commands.json")) as f:
        entries = json.load(f)
    units, skipped = [], 0
    for e in entries:
        source = e["file"]
        if not source.endswith((".cpp", ".cc", ".cxx")):
            continue
        if not opts.all and test_only(source, opts.build):
            skipped += 1
            continue
        args = split(e)
        flags, pch = front_end_flags(args, source)
        units.append((e["directory"], source, flags, pch))

    start = time.monotonic()
    scratch = tempfile.mkdtemp(prefix="clang-syntax.")
    try:
        # One clang precompiled header per forced include and definitions.
        groups = {}
        for directory, source, flags, pch in units:
            if pch:
                key = (pch, definitions(flags))
                groups.setdefault(key, (directory, flags))
        made = {}

        def make(key):
            pch, _ = key
            directory, flags = groups[key]
            out = os.path.join(scratch, hashlib.sha1(repr(key).encode()).hexdigest() + ".pch")
            rc, text = run([opts.clang, "-x", "c++-header", *flags, pch, "-o", out])
            return key, out if rc == 0 else None, text

        with concurrent.futures.ThreadPoolExecutor(opts.j) as pool:
            for key, out, text in pool.map(make, groups):
                if not out:
                    print(f"clang-syntax: the precompiled header {key[0]} fails:\n{text}", file=sys.stderr)
                made[key] = out

        def check(unit):
            directory, source, flags, pch = unit
            extra = []
            if pch:
                p = made.get((pch, definitions(flags)))
                # Without a clang header of its own the unit reads the
                # forced include as text (past GCC's file beside it).
                extra = ["-include-pch", p] if p else ["-Xclang", "-include", "-Xclang", pch]
            cmd = [opts.clang, "-fsyntax-only", *extra, *flags, *REFUSED, source]
            rc, text = run(cmd)
            return source, rc, text

        failed = 0
        with concurrent.futures.ThreadPoolExecutor(opts.j) as pool:
            for source, rc, text in pool.map(check, units):
                if rc != 0:
                    failed += 1
                    print(f"clang-syntax: {source}:\n{text}", file=sys.stderr)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    took = time.monotonic() - start
    print(f"clang-syntax: {len(units)} units ({skipped} of tests left out), {len(made)} precompiled headers, {failed} failed, {took:.0f} s "
          f"with {opts.j} jobs")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
