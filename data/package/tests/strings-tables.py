#!/usr/bin/env python3
"""Every text a bundle's code asks its strings tables for is there.

For each bundle the suite installs, the keys its code names are gathered
from its sources (tests and fuzz targets aside) and looked up in the
strings tables the bundle ships (its "Localizable.strings", as the install
puts it together). A key is named
  - as a literal in the first argument of a lookup function: any function
    whose name holds "Localized" or "localized" (appkit::LocalizedString,
    KLDLocalizedText, the windows' own helpers; every literal of the
    argument, so both of a choice), unless the call names a table other
    than "Localizable" or a bundle of its own (a task's); the key of
    CFBundleCopyLocalizedString is its second argument;
  - by table and index, "TABLE,INDEX", as the selection framework's error
    reports name them (LocalizedPart, SetOperation, SetReason,
    SetResolution with two numbers);
  - as an entry of a table of keys: a literal inside the initializer of an
    array of C strings whose name ends in Texts, Keys, Names or Titles (the
    status monitor's texts by state, for one).
A missing key is shown as the key itself: each one is a failure, named
with its file and line. A key the code computes or passes through a
variable is not seen here.

Usage: strings-tables.py SOURCE-TREE
"""
import os
import re
import sys

# bundle: (strings tables, source folders), paths in the source tree
BUNDLES = {
    "QV Printer Selector": (
        ["apps/printer-selector/window/resources/en.lproj/Localizable.strings"],
        ["apps/printer-selector", "selection/tolvast"],
    ),
    "QV Utility": (
        ["apps/qv-utility/resources/en.lproj/Localizable.strings",
         "apps/kldcommonlib/widgets/resources/en.lproj/Localizable.strings"],
        ["apps/qv-utility", "apps/kldcommonlib"],
    ),
    "QV Utility Classic": (
        ["data/UtilityClassic/en.lproj/Localizable.strings"],
        ["apps/utility-classic"],
    ),
    "DiscPrintingSettingsTask.plugin": (
        ["apps/disc-task/plugin/Resources/en.lproj/Localizable.strings"],
        ["apps/disc-task"],
    ),
}

LITERAL = r'"((?:[^"\\\n]|\\.)*)"'
WRAPPED = r'(?:(?:QStringLiteral|CFSTR)\s*\(\s*)?' + LITERAL
LOOKUP = re.compile(r'\b\w*[Ll]ocali[sz]ed\w*\s*\(')
BUNDLE_LOOKUP = re.compile(r'\bCFBundleCopyLocalizedString\s*\(\s*[^,()]+,\s*' + WRAPPED)
NUMBERED = re.compile(r'\b(?:LocalizedPart|SetOperation|SetReason|SetResolution)\s*\(\s*(\d+)\s*,\s*(\d+)\s*\)')
KEY_TABLE = re.compile(r'\bchar\s*\*\s*(?:const\s+)?k\w*(?:Texts|Keys|Names|Titles)\s*\[[^\]]*\]\s*=\s*\{([^;]*)\};', re.S)
STRINGS_ENTRY = re.compile(r'^\s*' + LITERAL + r'\s*=\s*' + LITERAL + r'\s*;', re.M)
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def unescape(text):
    return re.sub(r'\\(.)', r'\1', text)


def table_keys(path):
    with open(path, encoding="utf-8") as f:
        text = COMMENT.sub("", f.read())
    return {unescape(m.group(1)) for m in STRINGS_ENTRY.finditer(text)}


def blank_comments(text):
    """The text with its comments blanked (lines kept); literals stay."""
    out, i = [], 0
    while i < len(text):
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = len(text) if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = len(text) if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text[i] == '"':
            m = re.match(LITERAL, text[i:])
            j = i + (m.end() if m else 1)
            out.append(text[i:j])
            i = j
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def arguments(text, at):
    """The top-level arguments of the call whose "(" ends before `at`."""
    args, depth, begin, i = [], 0, at, at
    while i < len(text):
        c = text[i]
        if c == '"':
            m = re.match(LITERAL, text[i:])
            i += m.end() if m else 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                args.append(text[begin:i])
                return args
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[begin:i])
            begin = i + 1
        i += 1
    return args


def named_keys(path):
    """(key, line) of every key the source names."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank_comments(f.read())
    line_of = lambda at: text.count("\n", 0, at) + 1
    for m in LOOKUP.finditer(text):
        args = arguments(text, m.end())
        table = re.fullmatch(r'\s*(?:QStringLiteral\s*\(\s*)?' + LITERAL + r'\s*\)?\s*', args[1]) if len(args) > 1 else None
        if len(args) > 2 or (len(args) == 2 and (not table or table.group(1) != "Localizable")):
            continue  # another table, or another bundle's
        for literal in re.finditer(LITERAL, args[0]):
            yield unescape(literal.group(1)), line_of(m.end() + literal.start())
    for m in BUNDLE_LOOKUP.finditer(text):
        yield unescape(m.group(1)), line_of(m.start())
    for m in NUMBERED.finditer(text):
        yield f"{m.group(1)},{m.group(2)}", line_of(m.start())
    for m in KEY_TABLE.finditer(text):
        for literal in re.finditer(LITERAL, m.group(1)):
            yield unescape(literal.group(1)), line_of(m.start(1) + literal.start())


def sources(tree, folder):
    for top, dirs, files in os.walk(os.path.join(tree, folder)):
        dirs[:] = sorted(d for d in dirs if d not in ("tests", "fuzz", "demo"))
        for name in sorted(files):
            if name.endswith((".cpp", ".h", ".c")):
                yield os.path.join(top, name)


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    tree = argv[0]
    failures = 0
    for bundle, (tables, folders) in BUNDLES.items():
        known = set()
        for table in tables:
            known |= table_keys(os.path.join(tree, table))
        named = 0
        for folder in folders:
            for path in sources(tree, folder):
                for key, line in named_keys(path):
                    named += 1
                    if key not in known:
                        failures += 1
                        print(f"FAIL: {bundle}: {os.path.relpath(path, tree)}:{line}: "
                              f"\"{key}\" is in none of its strings tables")
        print(f"{bundle}: {named} keys named, {len(known)} texts in its tables")
    if failures:
        print(f"{failures} keys without their text")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
