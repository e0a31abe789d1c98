#!/usr/bin/env python3
"""The cost model of CI (docs/ci-cost.md) from a finished run of .ci/run.

    scripts/ci-cost-model.py CLONE [JOBS]

CLONE is the checkout the run built in (its build/asan, build/gcc-release and
build/tsan hold the ninja logs and ctest's test times); JOBS the cores it had
(2). Each build step's seconds go to library code (sources outside tests/,
fuzz/, bench/ and testsupport/), to test code (those, and every link of a
test, fuzz or benchmark program) or to the rest (tools, generated data). It
prints seconds per thousand lines of library code and per test program, and
the minutes of a tree of twice today's size.
"""
import json
import os
import re
import subprocess
import sys

TEST_PARTS = ("tests", "test", "fuzz", "bench", "testsupport")


def library_lines(clone):
    files = subprocess.run(["git", "-C", clone, "ls-files"], capture_output=True, text=True,
                           check=True).stdout.split()
    lines = 0
    for name in files:
        if not name.endswith((".cpp", ".h", ".hpp")) or is_test_source(name):
            continue
        with open(os.path.join(clone, name), "rb") as f:
            lines += f.read().count(b"\n")
    return lines


def is_test_source(path):
    parts = path.split("/")
    return any(p in TEST_PARTS for p in parts[:-1]) or re.search(r"_(test|fuzz|bench)\.cpp$", path) is not None


def is_test_target(name, tests):
    return name in tests or re.search(r"(_fuzz|_bench|test|testsupport)", name) is not None


def ninja_steps(build):
    """(seconds, output) of every step of the last build in the folder."""
    steps = {}
    with open(os.path.join(build, ".ninja_log")) as log:
        next(log)
        for line in log:
            start, end, _, output, _ = line.rstrip("\n").split("\t")
            steps[output] = (int(end) - int(start)) / 1000.0
    return steps


def classify(build, steps):
    """Seconds of library code, test code and the rest."""
    commands = json.load(open(os.path.join(build, "compile_commands.json")))
    source_of = {}
    for c in commands:
        match = re.search(r"-o (\S+)", c["command"])
        if match:
            source_of[match.group(1)] = os.path.relpath(c["file"], os.path.dirname(os.path.dirname(build)))
    tests = test_programs(build)
    library = test = rest = 0.0
    for output, seconds in steps.items():
        if output in source_of:
            target = re.search(r"CMakeFiles/([^/]+)\.dir/", output)
            # A unity batch is a file of the build tree: its target tells.
            if is_test_source(source_of[output]) or (target and is_test_target(target.group(1), tests)):
                test += seconds
            else:
                library += seconds
        elif os.path.basename(output) in tests or re.search(r"_(fuzz|bench)$", output):
            test += seconds
        else:
            rest += seconds
    return library, test, rest


def test_programs(build):
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                         check=True).stdout
    return {os.path.basename(t["command"][0]) for t in json.loads(out)["tests"]
            if t.get("command") and t["command"][0].startswith(build + "/")}


def test_seconds(build):
    """Seconds of every test of the last ctest run, fuzz runs apart."""
    costs = os.path.join(build, "Testing", "Temporary", "CTestCostData.txt")
    if not os.path.exists(costs):
        return 0.0, 0.0
    tests = fuzzing = 0.0
    with open(costs) as f:
        for line in f:
            if line.startswith("---"):
                break
            name, _, cost = line.split()
            if name.endswith("_fuzz"):
                fuzzing += float(cost)
            else:
                tests += float(cost)
    return tests, fuzzing


def main():
    clone = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    lines = library_lines(clone)
    library = test = rest = tests = fuzzing = 0.0
    programs = set()
    for name in ("asan", "gcc-release", "tsan"):
        build = os.path.join(clone, "build", name)
        if not os.path.exists(os.path.join(build, ".ninja_log")):
            continue
        l, t, r = classify(build, ninja_steps(build))
        library, test, rest = library + l, test + t, rest + r
        s, f = test_seconds(build)
        tests, fuzzing = tests + s, fuzzing + f
        programs |= {p for p in test_programs(build) if not p.endswith("_fuzz")}
    per_kline = library / jobs / (lines / 1000.0)
    per_program = (test + tests) / jobs / max(len(programs), 1)
    print(f"library code: {lines} lines, {library / jobs / 60:.1f} min of building ({per_kline:.1f} s per 1000 lines)")
    print(f"test programs: {len(programs)}, {test / jobs / 60:.1f} min of building and {tests / jobs / 60:.1f} min "
          f"of running ({per_program:.1f} s per program)")
    print(f"fuzz runs: {fuzzing / jobs / 60:.1f} min; tools and data: {rest / jobs / 60:.1f} min")
    doubled = (2 * library + 2 * (test + tests) + 2 * fuzzing + rest) / jobs / 60
    print(f"a tree twice this size: about {doubled:.0f} min of building and testing, plus set-up")


if __name__ == "__main__":
    main()
