#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The command's refusals are the messages of tests/support/refusals.tsv, the
table the bindings' argument errors are held to as well: for each row that a
command line can carry (no NUL), `quvin DATA PATH --resolution R` exits 1,
writes nothing and prints "quvin: MESSAGE" alone on standard error.

    refusals_check.py path/to/quvin WORK_FOLDER
"""
import os
import shutil
import subprocess
import sys

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "refusals.tsv")


def rows():
    with open(TABLE, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 5:
                sys.exit(f"refusals.tsv: not five fields: {line!r}")
            yield fields


def main():
    cli, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    for code, data, path, resolution, expected in rows():
        if "\\0" in data or "\\0" in path:
            continue
        run = subprocess.run([cli, data, path, "--resolution", resolution], cwd=work,
                             capture_output=True, text=True, check=False)
        wanted = f"quvin: {expected}\n"
        if run.returncode != 1 or run.stderr != wanted or run.stdout:
            failures.append(f"quvin {data!r} {path} --resolution {resolution}: exit {run.returncode}, "
                            f"printed {run.stderr!r}, where the table says {wanted!r}")
        if os.path.exists(os.path.join(work, path)):
            failures.append(f"quvin {data!r} {path}: refused with {code}, yet {path} was written")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
