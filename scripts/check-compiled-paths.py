#!/usr/bin/env python3
"""Fails when a compile definition of a build names the source or build tree.

    scripts/check-compiled-paths.py BUILD_DIR [ALLOWED_SOURCE...]

An object compiled with the checkout's path in it differs in every clone of
the tree, so it never comes from the compiler cache in a fresh clone. Tests
get the trees at run time instead (testsupport/TreePaths.h): a definition
holds a path relative to the tree, read with testsupport::SourcePath or
testsupport::BuildPath. ALLOWED_SOURCE: sources (relative to the source tree)
that may name the tree, each a small file of its own.
"""
import json
import os
import re
import sys


def main():
    build = os.path.realpath(sys.argv[1])
    allowed = set(sys.argv[2:])
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    source = os.path.realpath(re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache, re.M).group(1))
    trees = {source, build, sys.argv[1].rstrip("/")}
    found = []
    for command in json.load(open(os.path.join(build, "compile_commands.json"))):
        text = command["command"]
        output = re.search(r" -o (\S+)", text)
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", output.group(1) if output else "")
        for name, value in re.findall(r"-D(\w+)=(\S+)", text):
            if not any(tree in value for tree in trees):
                continue
            where = os.path.relpath(os.path.realpath(command["file"]), source)
            if where in allowed:
                continue
            found.append(f"{target.group(1) if target else '?'}: {where}: {name}")
    if found:
        print("compile definitions that name the checkout (give the path relative to the tree and read it "
              "with testsupport::SourcePath or testsupport::BuildPath; each such object misses the compiler "
              "cache in every fresh clone):", file=sys.stderr)
        for line in sorted(set(found)):
            print("  " + line, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
