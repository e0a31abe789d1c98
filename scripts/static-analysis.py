#!/usr/bin/env python3
"""Static analysis (cppcheck) of the libraries', programs' and tools' sources
of a configured and built tree: the target static_analysis runs it.

    static-analysis.py BUILD_DIR [JOBS]

Each source is analysed with the include folders and definitions of its own
compile command; in a build with unity batches (CI's ASan build), each source
of a batch with its batch's. The sources of tests, fuzz targets and
benchmarks and the build's generated files are not analysed. The findings
that are not faults are listed, each with its reason, in
scripts/cppcheck-suppressions.txt. The exit status is 1 on any other
finding.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

BATCH_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
# The folders whose sources are not analysed.
LEFT_OUT = {"tests", "fuzz", "bench", "testsupport"}


def arguments(entry):
    return entry.get("arguments") or shlex.split(entry["command"])


def meaning(args):
    """What cppcheck reads of a command line: the tree's include folders,
    definitions and the language standard. The system's headers (-isystem:
    Qt's, the C++ library's) are not read: cppcheck knows the standard
    library's and Qt's functions from its own descriptions, and parsing
    them for every source would cost most of the time."""
    out = []
    i = 1
    while i < len(args):
        arg = args[i]
        if arg in ("-I", "-iquote", "-D", "-U") and i + 1 < len(args):
            out.append(("-I" if arg == "-iquote" else arg) + args[i + 1])
            i += 2
            continue
        if arg == "-isystem":
            i += 2
            continue
        if arg.startswith(("-I", "-D", "-U")):
            out.append(arg)
        i += 1
    return out


def analysed(source):
    parts = source.split("/")
    return parts[0] != "build" and not LEFT_OUT.intersection(parts) and \
        source.endswith((".c", ".cpp", ".cc")) and not source.endswith("_test.cpp") and \
        ("src" in parts or parts[0] == "tools")


def units(entries, root):
    """{source relative to the tree: command line} of every analysed source."""
    out = {}
    for entry in entries:
        path = entry["file"]
        args = arguments(entry)
        if "/Unity/" in path:
            with open(path) as f:
                sources = BATCH_INCLUDE.findall(f.read())
        elif path.startswith(root + "/"):
            sources = [os.path.relpath(path, root)]
        else:
            continue
        for source in sources:
            if analysed(source):
                out.setdefault(source, meaning(args))
    return out


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    checked = units(entries, root)
    if not checked:
        print(f"{build}/compile_commands.json lists no sources to analyse", file=sys.stderr)
        return 1
    # The sources of one command line analysed by one cppcheck, the command
    # line's folders and definitions given as its own arguments (a
    # definition's value may hold spaces and quotes).
    groups = {}
    for source, args in sorted(checked.items()):
        groups.setdefault(tuple(args), []).append(os.path.join(root, source))
    started = time.monotonic()

    def run(group):
        args, sources = group
        return subprocess.run(["cppcheck", "--std=c++20", "--enable=warning,portability",
                               "--inline-suppr", "--error-exitcode=1", "--quiet",
                               f"--suppressions-list={root}/scripts/cppcheck-suppressions.txt", *args, *sources],
                              cwd=build, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    findings = 0
    ordered = sorted(groups.items(), key=lambda group: -len(group[1]))
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for result in pool.map(run, ordered):
            if result.stdout:
                print(result.stdout, end="")
            if result.returncode:
                findings += 1
    print(f"static analysis: {len(checked)} sources, {'findings' if findings else 'no findings'} "
          f"({time.monotonic() - started:.0f} s)")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
