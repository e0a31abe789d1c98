#!/usr/bin/env python3
"""The cost model of CI (docs/ci-cost.md) from a finished run of .ci/run.

    scripts/ci-cost-model.py CLONE [JOBS] [FACTOR]

CLONE is the checkout the run built in (its build/asan, build/gcc-release and
build/tsan hold the ninja logs and ctest's test times); JOBS the cores it had
(2); FACTOR the size of a future tree against this one (2). Each build
step's seconds go to library code (sources outside tests/, fuzz/, bench/ and
testsupport/), to test code (those, and every link of a test, fuzz or
benchmark program) or to the rest (tools, generated data). It
prints seconds per thousand lines of library code and per test program, and
the minutes of a tree FACTOR times today's size.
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


def cost_lines(path):
    """The test lines of a ctest cost file (test, runs, seconds)."""
    lines = set()
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if line.startswith("---"):
                    break
                lines.add(line.strip())
    return lines


# The file of .ci/ each build's cost file starts from (scripts/test.sh).
SEEDED_COSTS = {"asan": "test-costs.txt", "gcc-release": "test-costs-release.txt", "tsan": "test-costs-tsan.txt"}


def test_seconds(build, clone):
    """Seconds of every test the run ran in the build, fuzz runs apart. The
    run starts each build's cost file from its own file of .ci/
    (SEEDED_COSTS): a line that is still the same as there is a test this
    build did not run (the ThreadSanitizer build runs only its label)."""
    costs = os.path.join(build, "Testing", "Temporary", "CTestCostData.txt")
    if not os.path.exists(costs):
        return 0.0, 0.0
    seeded = cost_lines(os.path.join(clone, ".ci", SEEDED_COSTS[os.path.basename(build)]))
    tests = fuzzing = 0.0
    for line in cost_lines(costs):
        if line in seeded:
            continue
        name, _, cost = line.split()
        if name.endswith("_fuzz"):
            fuzzing += float(cost)
        else:
            tests += float(cost)
    return tests, fuzzing


def pass_minutes(clone):
    """Minutes of the test passes and of the fuzz runs in the run's closing
    table (CLONE.log, as scripts/ci-measure.sh writes it), or None. Two
    tests at once mostly wait for their schedulers: the passes take less
    than the sum of their tests' seconds over two."""
    log = clone + ".log"
    if not os.path.exists(log):
        return None
    tests = fuzzing = None
    with open(log) as f:
        for line in f:
            match = re.match(r"(.*?)\s+(\d+\.\d)\s+(\d+\.\d)$", line.rstrip())
            if not match:
                continue
            step, minutes = match.group(1), float(match.group(2))
            if "(beside " in step:
                # Its minutes lie within those of the passes it ran beside.
                minutes = 0.0
            if step.startswith("fuzz runs"):
                fuzzing = (fuzzing or 0) + minutes
            elif re.search(r"\btests$", step.replace(" (FAILED)", "")):
                tests = (tests or 0) + minutes
    return None if tests is None else (tests, fuzzing or 0.0)


def main():
    clone = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    factor = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
    lines = library_lines(clone)
    library = test = rest = tests = fuzzing = 0.0
    programs = set()
    for name in ("asan", "gcc-release", "tsan"):
        build = os.path.join(clone, "build", name)
        if not os.path.exists(os.path.join(build, ".ninja_log")):
            continue
        l, t, r = classify(build, ninja_steps(build))
        library, test, rest = library + l, test + t, rest + r
        s, f = test_seconds(build, clone)
        tests, fuzzing = tests + s, fuzzing + f
        programs |= {p for p in test_programs(build) if not p.endswith("_fuzz")}
    measured = pass_minutes(clone)
    if measured:
        # The passes' own minutes, as the closing table has them.
        tests, fuzzing = measured[0] * 60 * jobs, measured[1] * 60 * jobs
    per_kline = library / jobs / (lines / 1000.0)
    per_program = (test + tests) / jobs / max(len(programs), 1)
    print(f"library code: {lines} lines, {library / jobs / 60:.1f} min of building ({per_kline:.1f} s per 1000 lines)")
    print(f"test programs: {len(programs)}, {test / jobs / 60:.1f} min of building and {tests / jobs / 60:.1f} min "
          f"of running ({per_program:.1f} s per program)")
    print(f"fuzz runs: {fuzzing / jobs / 60:.1f} min; tools and data: {rest / jobs / 60:.1f} min")
    grown = (factor * (library + test + tests + fuzzing) + rest) / jobs / 60
    print(f"a tree {factor:g} times this size: about {grown:.0f} min of building and testing, plus set-up")


if __name__ == "__main__":
    main()
