#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that each declaration a README shows is the one its program uses.

    readme_declarations.py ROOT README... -- EXAMPLE...

A code block in a README whose introducing line ends with the name of a
file under examples/, tests/hosts/ or packaging/ in backquotes and a colon,
as in

    The declaration, from `tests/hosts/csharp/CallSeries.cs`:

must appear in that file line for line (each line compared without its
leading and trailing white space, so the block may be indented differently
there). The quoted paths and each EXAMPLE are relative to ROOT, the
repository's top folder; every EXAMPLE must be quoted so at least once, in
any of the READMEs. Exits 1 and says which block differs otherwise.
"""
import os
import re
import sys

INTRO = re.compile(r"`((?:examples|tests/hosts|packaging)/[^`]+)`:\s*$")


def quoted_blocks(lines):
    """Yields (line number, example path, block lines) for each quoting block."""
    intro = None
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            if intro is not None:
                yield i + 1, intro, lines[i + 1:end]
            intro = None
            i = end + 1
            continue
        if line.strip():
            match = INTRO.search(line)
            intro = match.group(1) if match else None
        i += 1


def contains(haystack, needle):
    n = len(needle)
    return any(haystack[k:k + n] == needle for k in range(len(haystack) - n + 1))


def main(argv):
    if len(argv) < 3 or "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    split = argv.index("--")
    root, readmes, examples = argv[1], argv[2:split], argv[split + 1:]
    failures = 0
    quoted = set()
    for readme in readmes:
        with open(readme, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for number, path, block in quoted_blocks(lines):
            quoted.add(path)
            try:
                with open(os.path.join(root, path), encoding="utf-8") as f:
                    example = [line.strip() for line in f.read().splitlines()]
            except OSError as error:
                print("%s:%d: %s" % (readme, number, error), file=sys.stderr)
                failures += 1
                continue
            wanted = [line.strip() for line in block]
            if not wanted or not contains(example, wanted):
                print("%s:%d: this block is not in %s as written:\n%s"
                      % (readme, number, path, "\n".join(block)), file=sys.stderr)
                failures += 1
    for path in examples:
        if path not in quoted:
            print("no README quotes %s (the line before the block must end with `%s`:)"
                  % (path, path), file=sys.stderr)
            failures += 1
    if failures == 0:
        print("%d quoted files in %d READMEs equal their blocks" % (len(quoted), len(readmes)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
