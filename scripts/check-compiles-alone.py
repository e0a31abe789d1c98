#!/usr/bin/env python3
"""Every translation unit of a build without unity batches, compiled alone
for its syntax only (-fsyntax-only: parsed and type-checked, no code).

    check-compiles-alone.py BUILD_DIR [JOBS]

BUILD_DIR is configured without unity batches (-DCMAKE_UNITY_BUILD=OFF
-DTRV_TEST_UNITY_BATCH=0) and not built but for the shared precompiled test
header when TRV_TEST_PCH is on (target trv_test_pch, which the test sources
read): its compile_commands.json names each source with its own command
line. A source that only compiled inside a batch (it used a header a
neighbour of the batch included) fails here. The commands run as listed, with the
object output dropped; the exit status is 1 when any source fails, and each
failure's first lines are printed.
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def syntax_command(entry):
    args = entry.get("arguments") or shlex.split(entry["command"])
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
    return out + ["-fsyntax-only"]


def main():
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    units = [e for e in entries if "/Unity/" not in e["file"] and not e["file"].endswith(".h")]
    if not units:
        print(f"{build}/compile_commands.json lists no sources", file=sys.stderr)
        return 1

    def run(entry):
        result = subprocess.run(syntax_command(entry), cwd=entry["directory"], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        return entry["file"], result.returncode, result.stdout

    failures = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, status, output in pool.map(run, units):
            if status != 0:
                failures += 1
                print(f"--- {path} does not compile alone:")
                print("\n".join(output.splitlines()[:12]))
    print(f"{len(units) - failures} of {len(units)} sources compile alone")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
