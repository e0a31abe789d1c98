#!/usr/bin/env python3
"""Every translation unit compiled alone for its syntax only (-fsyntax-only:
parsed and type-checked, no code).

    check-compiles-alone.py [--no-tests] BUILD_DIR [JOBS]

BUILD_DIR is a configured clang build. A source that only compiles inside a
unity batch (it used a header, a using-declaration or a macro that a source
before it in the batch brought) fails here.

In a build with unity batches (CI's ASan build, once built) only the sources
that a batch can hide such a fault in are compiled: every source of a batch
but its first (the first reads nothing but its own includes, and a source
outside the batches compiles alone in the build already). Each compiles with
its batch's command line. The libraries' and programs' sources read one
precompiled header of the standard library headers most sources use (built
here, from STANDARD_HEADERS below), those that use Qt one of those headers
and QtCore's (QT_HEADERS), the test programs' sources the build's
precompiled GoogleTest/gmock header as they do in the build (but not the
precompiled Qt Widgets header of the applications' targets,
cmake/TRVQtPch.cmake: their sources read the Qt Gui and Widgets headers they
include themselves): a missing include of one of those standard or QtCore
headers goes unseen, a missing include of any header of the tree, of Qt Gui
or Widgets or of another library is found. The flags that only change the
generated code (optimization, sanitizers, debug information, visibility) are
dropped from the libraries' command lines, so that one precompiled header
serves them all.

The sources that share a command line are parsed by one compiler process,
each as a translation unit of its own (the compiler's front end with
several inputs: nothing of one reaches the next), a few at a time: starting
the compiler and reading the precompiled header cost about as much as
parsing a small source. When such a group fails, each of its sources is
compiled again alone, to name those that fail.

In a build without unity batches (-DCMAKE_UNITY_BUILD=OFF
-DTRV_TEST_UNITY_BATCH=0, built but for the shared precompiled test header,
target trv_test_pch, when TRV_TEST_PCH is on) every source is compiled with
its own command line (a full check, by hand: about fifty CPU minutes).

--no-tests leaves out the test programs' own sources (in a build with unity
batches; those of their tests/ folders): what CI runs (scripts/test.sh).

The exit status is 1 when any source fails; each failure's first lines are
printed.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

# The standard headers most of the tree's sources include: parsed once into
# the libraries' precompiled header. <string> alone is most of the parsing
# time of a small source. The clang builds' libraries and programs read a
# header of the same ones (cmake/TRVStdPch.cmake, TRV_STD_PCH_HEADERS),
# which this check leaves out for this one.
STANDARD_HEADERS = ("string", "vector", "map", "memory", "functional", "algorithm", "cstdint", "cstring",
                    "cstdio", "cstdlib", "mutex", "atomic", "optional", "utility")
# The Qt sources' header: those and QtCore (all of it). A source that forgets
# a Qt Gui or Widgets include still fails.
QT_HEADERS = ("QtCore",)
# The Qt include folders the QtCore header needs (of the Qt sources' -isystem).
QT_CORE_FOLDERS = re.compile(r"/qt6$|/qt6/QtCore$|/mkspecs/")
# Sources parsed by one compiler process at most.
GROUP_SIZE = 12
# Where a group's command takes its source.
SOURCE = "\0source"

BATCH_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
# Flags that change the generated code only, not what a source means.
CODE_ONLY = re.compile(r"-(O.*|g.*|fsanitize.*|fno-sanitize.*|fvisibility.*|fPIC|fPIE|fno-omit-frame-pointer)$")


def arguments(entry):
    return entry.get("arguments") or shlex.split(entry["command"])


def without_output(args):
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD"):
            continue
        out.append(arg)
    # The compiler cache launcher (and `cmake -E env ...` before it) is of no
    # use for a syntax pass: run the compiler itself.
    while out and not os.path.basename(out[0]).startswith(("clang", "gcc", "g++", "c++", "cc")):
        if out[0].endswith("cmake") and len(out) > 2 and out[1:3] == ["-E", "env"]:
            out = out[3:]
            while out and "=" in out[0] and not out[0].startswith("-"):
                out = out[1:]
            continue
        out = out[1:]
    return out


def uses_pch(args):
    return "-include-pch" in args


def without_build_pch(args):
    """The command without the build's precompiled Qt header (cmake/TRVQtPch.cmake)
    or standard header (cmake/TRVStdPch.cmake): a source that forgets a Qt
    include must fail here, and one that forgets a standard include is parsed
    with this check's own standard header, as any library source."""
    out = []
    skip = False
    for i, arg in enumerate(args):
        if skip:
            skip = False
        elif arg == "-include-pch" and i + 1 < len(args) and re.search(r"/trv_(qt|std)_pch", args[i + 1]):
            skip = True
        else:
            out.append(arg)
    return out


def library_command(args, pch):
    """The command without its code-only flags, reading the standard header `pch`."""
    out = [args[0], "-fPIC"]
    if pch is not None:
        out += ["-include-pch", pch, "-Xclang", "-fno-pch-timestamp"]
    for arg in args[1:]:
        if not CODE_ONLY.match(arg):
            out.append(arg)
    return out


def build_pch(build, name, compiler, headers, flags=()):
    folder = os.path.join(build, "compiles-alone")
    os.makedirs(folder, exist_ok=True)
    header = os.path.join(folder, name + ".h")
    with open(header, "w") as f:
        f.write("".join(f"#include <{included}>\n" for included in headers))
    pch = os.path.join(folder, name + ".pch")
    subprocess.run([compiler, "-std=c++20", "-fPIC", *flags, "-x", "c++-header", header, "-o", pch, "-Xclang",
                    "-fno-pch-timestamp"], check=True)
    return pch


def uses_qt(args):
    return "-DQT_CORE_LIB" in args


def qt_core_flags(args):
    """QtCore's define and include folders of a Qt source's command line."""
    flags = ["-DQT_CORE_LIB"]
    for i, arg in enumerate(args[:-1]):
        if arg == "-isystem" and QT_CORE_FOLDERS.search(args[i + 1]):
            flags += ["-isystem", args[i + 1]]
    return flags


def is_test_program(args):
    return "-include-pch" in args and any("trv_test_pch" in arg for arg in args)


def batched_units(entries, root, build, tests):
    """(directory, command, path, source) of every source but the first of each batch."""
    units = []
    pch = {}
    for entry in entries:
        batch = entry["file"]
        if "/Unity/" not in batch:
            continue
        if not tests and is_test_program(arguments(entry)):
            continue
        with open(batch) as f:
            sources = BATCH_INCLUDE.findall(f.read())
        if len(sources) < 2:
            continue
        args = without_build_pch(without_output(arguments(entry)))
        if not uses_pch(args):
            header = None
            if batch.endswith(".cxx"):
                kind = "qtcore" if uses_qt(args) else "standard"
                if kind not in pch:
                    pch[kind] = build_pch(build, kind, args[0], STANDARD_HEADERS + QT_HEADERS,
                                          qt_core_flags(args)) if kind == "qtcore" else \
                        build_pch(build, kind, args[0], STANDARD_HEADERS)
                header = pch[kind]
            args = library_command(args, header)
        for source in sources[1:]:
            # A test program's own sources (its tests/ folder): left out
            # with --no-tests, whether or not the program reads the shared
            # test header.
            if not tests and "tests" in source.split("/"):
                continue
            path = os.path.join(root, source)
            units.append((entry["directory"], [path if arg == batch else arg for arg in args] + ["-fsyntax-only"],
                          path, source))
    return units


def alone_units(entries):
    units = []
    for entry in entries:
        if "/Unity/" in entry["file"] or entry["file"].endswith(".h"):
            continue
        units.append((entry["directory"], without_build_pch(without_output(arguments(entry))) + ["-fsyntax-only"],
                      entry["file"], entry["file"]))
    return units


def groups(units):
    """The units that share a directory and command line, GROUP_SIZE at most
    in each group, the costliest groups first (those that read the Qt
    headers, then the larger sources), so that no long one is left alone on
    one core at the end."""
    shared = {}
    for directory, command, path, source in units:
        key = (directory, tuple(SOURCE if arg == path else arg for arg in command))
        shared.setdefault(key, []).append((path, source))
    out = []
    for (directory, command), members in shared.items():
        count = -(-len(members) // GROUP_SIZE)
        for i in range(count):
            out.append((directory, list(command), members[i::count]))
    out.sort(key=lambda group: (not any(arg.startswith("-DQT_") for arg in group[1]),
                                -sum(os.path.getsize(path) for path, _ in group[2])))
    return out


def with_source(command, path):
    return [path if arg == SOURCE else arg for arg in command]


def front_end_command(directory, command, path):
    """The compiler's front-end command for `path` (what the driver would run)
    without -disable-free: a process that parses several sources frees each
    one's memory before the next."""
    listing = subprocess.run(with_source(command, path) + ["-###"], cwd=directory, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
    lines = [line for line in listing.stdout.splitlines() if '"-cc1"' in line]
    if listing.returncode != 0 or len(lines) != 1:
        return None
    return [arg for arg in shlex.split(lines[0]) if arg != "-disable-free"]


def run_group(group):
    """[(source, output)] of the group's sources that do not compile alone."""
    directory, command, members = group
    front_end = front_end_command(directory, command, members[0][0])
    if front_end is not None and front_end.count(members[0][0]) == 1:
        at = front_end.index(members[0][0])
        paths = [path for path, _ in members]
        result = subprocess.run(front_end[:at] + paths + front_end[at + 1:], cwd=directory,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode == 0:
            return []
        if len(members) == 1:
            return [(members[0][1], result.stdout)]
    failed = []
    for path, source in members:
        result = subprocess.run(with_source(command, path), cwd=directory, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            failed.append((source, result.stdout))
    return failed


def main():
    args = sys.argv[1:]
    tests = "--no-tests" not in args
    args = [arg for arg in args if arg != "--no-tests"]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(args[0])
    jobs = int(args[1]) if len(args) > 1 else os.cpu_count()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    commands = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(commands):
        print(f"{commands}: no such file (give a configured build folder)", file=sys.stderr)
        return 2
    with open(commands) as f:
        entries = json.load(f)
    started = time.monotonic()
    batched = any("/Unity/" in e["file"] for e in entries)
    units = batched_units(entries, root, build, tests) if batched else alone_units(entries)
    if not units:
        print(f"{build}/compile_commands.json lists no sources to check", file=sys.stderr)
        return 1

    failures = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for failed in pool.map(run_group, groups(units)):
            failures += failed
    for path, output in failures:
        print(f"--- {path} does not compile alone:")
        print("\n".join(output.splitlines()[:12]))
    failures = len(failures)
    what = "sources after the first of their unity batch" if batched else "sources"
    print(f"{len(units) - failures} of {len(units)} {what} compile alone "
          f"({time.monotonic() - started:.0f} s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
