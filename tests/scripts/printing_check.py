#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Holds the README's "Printing the label" figures against the files quvin writes.

    printing_check.py README.md QUVIN WORK_DIR

Writes the example label in the standard layout and in the fine layout
without bar reduction with the quvin command, measures them (width, pixels a
module, modules in the image, bar rows, white modules on the right, the
resolution fields of the header) and checks every figure of the section
against those measures: the multipliers in the first table's headings and
each of its rows, each row of the printer table, and the counts its text
gives. A figure is right when it is the exact value rounded to the digits
shown. Exits 1 naming every figure that is wrong.
"""
import math
import os
import re
import struct
import subprocess
import sys
from fractions import Fraction

SECTION = "## Printing the label"
MM_PER_INCH = Fraction(254, 10)


def example_data(tests_dir):
    """The example data, from the header the C++ tests take it from."""
    with open(os.path.join(tests_dir, "support", "example.h"), encoding="utf-8") as f:
        m = re.search(r'#define QUVIN_TEST_EXAMPLE_DATA "(\d+)"', f.read())
    if not m:
        sys.exit("tests/support/example.h: no EXAMPLE_DATA")
    return m.group(1)


class Image:
    """A 1-bit BMP as quvin writes it, measured."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] != b"BM":
            sys.exit(f"{path}: not a BMP file")
        offset, = struct.unpack_from("<I", data, 10)
        self.width, height = struct.unpack_from("<ii", data, 18)
        bits, = struct.unpack_from("<H", data, 28)
        self.pixels_per_metre = struct.unpack_from("<ii", data, 38)
        if bits != 1 or height <= 0:
            sys.exit(f"{path}: not a bottom-up 1-bit image")
        stride = (self.width + 31) // 32 * 4
        # Rows from the top; True is a bar (palette entry 0, black).
        self.rows = []
        for r in range(height - 1, -1, -1):
            row = data[offset + r * stride:offset + (r + 1) * stride]
            self.rows.append([not (row[x // 8] >> (7 - x % 8)) & 1 for x in range(self.width)])
        top = self.rows[0]
        self.bar_rows = 0
        while self.bar_rows < height and self.rows[self.bar_rows] == top:
            self.bar_rows += 1
        runs = []
        for pixel in top:
            if runs and runs[-1][0] == pixel:
                runs[-1][1] += 1
            else:
                runs.append([pixel, 1])
        if not top[0] or runs[-1][0]:
            sys.exit(f"{path}: the top row does not start with a bar and end in white")
        # Every bar and space but the white at the right edge is a whole
        # number of modules.
        self.pixels_per_module = math.gcd(*(n for _, n in runs[:-1]))
        self.modules = Fraction(self.width, self.pixels_per_module)
        self.right_white_modules = Fraction(runs[-1][1], self.pixels_per_module)


def shown_equals(text, exact):
    """Whether `text` ("57.3", "1,200") is `exact` rounded to the digits shown."""
    digits = text.replace(",", "")
    decimals = len(digits.split(".")[1]) if "." in digits else 0
    return abs(Fraction(digits) - exact) * 2 * 10 ** decimals <= 1


def section_of(readme):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    start = text.find("\n" + SECTION + "\n")
    if start < 0:
        sys.exit(f"{readme}: no section '{SECTION}'")
    end = text.find("\n## ", start + 1)
    return text[start:end if end > 0 else len(text)]


def tables(section):
    """Each table of the section as (heading cells, rows of cells)."""
    found, current = [], None
    for line in section.split("\n"):
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if current is None:
                current = (cells, [])
                found.append(current)
            elif not all(re.fullmatch(r"-+", c) for c in cells):
                current[1].append(cells)
        else:
            current = None
    return found


def number(cell, unit=""):
    m = re.fullmatch(r"([0-9][0-9,]*(?:\.[0-9]+)?)" + (r"\s*" + re.escape(unit) if unit else ""), cell)
    return m.group(1) if m else None


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    readme, quvin, work = argv[1:]
    os.makedirs(work, exist_ok=True)
    data = example_data(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    images = {}
    for name, options in (("standard", []), ("fine", ["--resolution", "600", "--fine-mode", "2"])):
        path = os.path.join(work, f"printing_{name}.bmp")
        subprocess.run([quvin, data, path, *options], check=True)
        images[name] = Image(path)
    standard, fine = images["standard"], images["fine"]

    wrong = []

    def expect(what, shown, exact):
        if shown is None or not shown_equals(shown, exact):
            wrong.append(f"{what}: the README says {shown}, the files give {float(exact):g}")

    for name, image in images.items():
        if image.pixels_per_metre != (0, 0):
            wrong.append(f"the {name} image has {image.pixels_per_metre} pixels per metre, not 0")
    if standard.modules != fine.modules:
        wrong.append(f"the images are {standard.modules} and {fine.modules} modules wide")
    standard_bar_modules = Fraction(standard.bar_rows, standard.pixels_per_module)

    section = section_of(readme)

    # The counts in the text.
    said = {
        "modules in an image": (r"Both images are ([0-9,]+) modules wide", standard.modules),
        "symbol modules": (r"the ([0-9,]+) modules of the symbol",
                           standard.modules - standard.right_white_modules),
        "white modules on the right": (r"and ([0-9,]+) white ones on the right",
                                       standard.right_white_modules),
        "the module width's divisor": (r"printed width divided by ([0-9,]+), in either", standard.modules),
        "pixels a module, standard": (r"standard image has ([0-9,]+) pixels? a module",
                                      standard.pixels_per_module),
        "pixels a module, fine": (r"fine image ([0-9,]+) pixels a module", fine.pixels_per_module),
        "the fine pixel's divisor": (r"fine image is the printed width divided by ([0-9,]+)", fine.width),
        "bar height in modules, standard": (r"has bars ([0-9,.]+) modules high", standard_bar_modules),
        "bar height in modules, fine": (r"its bars are only ([0-9,.]+) modules high",
                                        Fraction(fine.bar_rows, fine.pixels_per_module)),
        "legend height in modules": (r"and a ([0-9,]+)-module legend",
                                     Fraction(len(standard.rows) - standard.bar_rows,
                                              standard.pixels_per_module)),
        "rows of the fine image": (r"has the same ([0-9,]+) rows", len(fine.rows)),
        "the right quiet zone": (r"over the ([0-9,]+) white modules at its right edge",
                                 standard.right_white_modules),
    }
    for what, (pattern, exact) in said.items():
        m = re.search(pattern.replace(" ", r"\s+"), section)
        expect(what, m.group(1) if m else None, Fraction(exact))

    found = tables(section)
    if len(found) != 2:
        sys.exit(f"{readme}: '{SECTION}' has {len(found)} tables, not 2")

    # The module widths: each heading's multiplier, then each row.
    heading, rows = found[0]
    multipliers = []
    for cell in heading[1:]:
        m = re.search(r"\(([0-9,]+) X\)$", cell)
        multipliers.append(m.group(1) if m else None)
    if len(multipliers) != 3 or None in multipliers:
        sys.exit(f"{readme}: the first table's headings are not X and three multiples of X: {heading}")
    expect("the printed width's multiple of X", multipliers[0], standard.modules)
    expect("the bar height's multiple of X", multipliers[1], standard_bar_modules)
    multipliers = [Fraction(k.replace(",", "")) for k in multipliers]
    if not rows:
        wrong.append("the first table has no rows")
    for cells in rows:
        x = number(cells[0], "mm")
        if x is None or len(cells) != len(heading):
            wrong.append(f"the row {cells} is not a module width and {len(heading) - 1} figures")
            continue
        for cell, k, what in zip(cells[1:], multipliers, heading[1:]):
            expect(f"X = {x} mm, {what}", number(cell, "mm"), k * Fraction(x))

    # The printers: dots a module and the sizes they give.
    heading, rows = found[1]
    if not rows:
        wrong.append("the printer table has no rows")
    for cells in rows:
        if len(cells) != 6 or cells[1] not in images or not re.fullmatch(r"\d+ dpi", cells[0]):
            wrong.append(f"the printer row {cells} is not: dpi, standard or fine, and 4 figures")
            continue
        dpi = int(cells[0].split()[0])
        image = images[cells[1]]
        scale = number(cells[2])
        if scale is None or "." in scale:
            wrong.append(f"{cells[0]}, {cells[1]}: {cells[2]} is not a whole number of dots a pixel")
            continue
        dots = int(scale) * image.pixels_per_module
        dot = MM_PER_INCH / dpi
        expect(f"{cells[0]}, {cells[1]} at {scale}, dots a module", number(cells[3]), dots)
        expect(f"{cells[0]}, {cells[1]} at {scale}, module width", number(cells[4], "mm"), dots * dot)
        expect(f"{cells[0]}, {cells[1]} at {scale}, printed width", number(cells[5], "mm"),
               image.width * int(scale) * dot)

    if wrong:
        sys.exit("\n".join(f"{readme}: {w}" for w in wrong))
    print(f"'{SECTION}': the figures of {len(found[0][1])} module widths and {len(found[1][1])} "
          f"printers agree with images {standard.modules} modules wide, {standard.bar_rows} bar rows, "
          f"{standard.pixels_per_module} and {fine.pixels_per_module} pixels a module")


if __name__ == "__main__":
    main(sys.argv)
