#!/usr/bin/env python3
"""The floors of the includes (docs/floors.md): every C and C++ file below the
folders to check includes only headers of its own floor or of a floor below,
never one of a pair the floors' "never" list names. The configure step runs it
with cmake/TRVFloors.cmake's tables (trv_check_floors); it prints each finding
and exits with 1.

A file's group is that of the longest floor folder holding it. An include is
looked up as the compiler would find it in the tree: "name" beside the file
first, then any header of the floors' folders whose path ends in /name. A
header found nowhere in the tree whose name is a Qt module's or class's
(<QWidget>, <QtCore/QString>) is of the group "qt", which only the never list
names. Headers of the test-support folders (their floor is that of what they
link) and of no floor are not checked here; the configure step checks the
links of their libraries.

  check-floor-includes.py --root TREE --floor GROUP|RANK|FOLDER... [--floor ...]
                          [--never FROM...|TO...] [--derived FOLDER] FOLDER...
"""
import argparse
import os
import re
import sys

EXTENSIONS = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Q[A-Z][A-Za-z0-9]*|Qt[A-Za-z0-9]*/.*)$")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--floor", action="append", default=[])
    parser.add_argument("--never", action="append", default=[])
    parser.add_argument("--derived", action="append", default=[])
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()

    ranks = {}
    folder_groups = {}
    for floor in args.floor:
        group, rank, folders = floor.split("|")
        ranks[group] = int(rank)
        for folder in folders.split():
            folder_groups[folder] = group
    never = []
    for pair in args.never:
        sources, targets = pair.split("|")
        never.append((set(sources.split()), set(targets.split()), pair))
    derived = set(args.derived)

    def group_of(path):
        """The group of a file of the tree (relative path), None outside the floors."""
        folder = os.path.dirname(path)
        while folder:
            if folder in derived:
                return None
            if folder in folder_groups:
                return folder_groups[folder]
            folder = os.path.dirname(folder)
        return None

    # Every header of the floors' folders, by each tail of its path.
    headers = {}
    for top in sorted(set(folder_groups) | derived):
        for folder, subfolders, files in os.walk(os.path.join(args.root, top)):
            subfolders.sort()
            for name in files:
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.relpath(os.path.join(folder, name), args.root)
                parts = path.split("/")
                for start in range(len(parts)):
                    headers.setdefault("/".join(parts[start:]), set()).add(path)

    def why_not(group, included):
        """Why a file of `group` may not include one of `included`, or None."""
        for sources, targets, pair in never:
            if group in sources and included in targets:
                return f"never ({pair})"
        if included in ranks and ranks[included] > ranks[group]:
            return "a higher floor"
        return None

    findings = []
    for top in args.folders:
        for folder, subfolders, files in os.walk(os.path.join(args.root, top)):
            subfolders.sort()
            for name in sorted(files):
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.relpath(os.path.join(folder, name), args.root)
                group = group_of(path)
                if group is None:
                    continue
                with open(os.path.join(args.root, path), encoding="utf-8", errors="replace") as text:
                    lines = text.read().splitlines()
                for number, line in enumerate(lines, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    quote, included = match.groups()
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
                    if quote == '"' and os.path.isfile(os.path.join(args.root, beside)):
                        candidates = {beside}
                    else:
                        candidates = headers.get(included, set())
                    if candidates:
                        found = {(header, group_of(header)) for header in candidates}
                    elif QT_HEADER.match(included):
                        found = {("Qt", "qt")}
                    else:
                        continue
                    reasons = [(header, other, why_not(group, other)) for header, other in sorted(found) if other]
                    # A name that several headers of the tree bear counts when every one is refused.
                    if reasons and all(reason for _, _, reason in reasons):
                        header, other, reason = reasons[0]
                        findings.append(f"  {path}:{number} (floor {group}) includes {included} "
                                        f"({header}, floor {other}): {reason}")
    if findings:
        print("\n".join(findings))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
