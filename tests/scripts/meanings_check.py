#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Holds a binding's table of result-code meanings against quvin.h.

    meanings_check.py include/quvin.h FILE...

quvin.h gives each result code as `RESULT_NAME = CODE, /* meaning */`. Each
FILE (a binding's source) must state every code's meaning, quoted exactly,
on a line that also holds the code's number or its RESULT_ name; and no
line of it may pair a code with other words than its own. Exits 1 naming
what is missing or wrong.
"""
import re
import sys

ENTRY = re.compile(r"^\s*(RESULT_[A-Z_]+)\s*=\s*(\d+)\s*,?\s*/\*\s*(.*?)\s*\*/")


def codes(header):
    found = []
    with open(header, encoding="utf-8") as f:
        for line in f:
            m = ENTRY.match(line)
            if m:
                found.append((m.group(1), m.group(2), m.group(3)))
    if not found:
        sys.exit(f"{header}: no result codes found")
    return found


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    table = codes(argv[1])
    meanings = {meaning for _, _, meaning in table}
    wrong = []
    for path in argv[2:]:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for name, number, meaning in table:
            code = re.compile(rf"(?<![0-9A-Za-z_]){number}(?![0-9])|\b{name}\b")
            quoted = re.compile(r"""["']""" + re.escape(meaning) + r"""["']""")
            if not any(code.search(l) and quoted.search(l) for l in lines):
                wrong.append(f"{path}: no line gives {number} ({name}) the meaning \"{meaning}\"")
            for i, l in enumerate(lines, 1):
                if not code.search(l):
                    continue
                for text in re.findall(r"""["']([a-z][^"']*)["']""", l):
                    if text != meaning and text in meanings:
                        wrong.append(f"{path}:{i}: {number} is given the meaning of another code, \"{text}\"")
    if wrong:
        sys.exit("\n".join(wrong))
    print(f"{', '.join(argv[2:])}: the meanings of quvin.h's {len(table)} result codes")


if __name__ == "__main__":
    main(sys.argv)
