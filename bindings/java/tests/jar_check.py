#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The jar holds each platform's library where JNA looks for it, built for that
platform: QuvinTest's jar mode reads each through a class loader over the jar
alone, and each file's ELF or PE header must name the platform.

    jar_check.py PLATFORMS MISSING -- JAVA ARGS... (QuvinTest jar JAR OUTDIR)

PLATFORMS lists the platforms the jar must hold (separated by ";"), MISSING
those whose cross compiler is not installed: the test then says SKIPPED, or
fails under CI=true, once the others are checked.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tests", "support"))
from library_machine import left_out, platform_of  # noqa: E402


def main(argv):
    split = argv.index("--")
    platforms = [p for p in argv[1].split(";") if p]
    missing = [p for p in argv[2].split(";") if p]
    command = argv[split + 1:] + platforms
    run = subprocess.run(command, capture_output=True, text=True, check=False)
    sys.stderr.write(run.stderr)
    failures = [] if run.returncode == 0 else [f"{' '.join(command)} exited {run.returncode}"]
    seen = set()
    for line in run.stdout.splitlines():
        platform, file, resource = line.split(" ")
        with open(file, "rb") as library:
            built = platform_of(library.read(4096))
        print(f"{resource}: {built}")
        if built != platform:
            failures.append(f"the jar's {resource} is built for {built}, not {platform}")
        seen.add(platform)
    failures += [f"the jar holds no library for {p}" for p in platforms if p not in seen]
    if failures:
        sys.exit("\n".join(failures))
    left_out(missing)


if __name__ == "__main__":
    main(sys.argv)
