#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a GS1-128 label image with the quvin package.

    python3 render_label.py OUTPUT.bmp [DATA]

Install the package first (pip install quvin-<version>-py3-none-<platform>.whl,
made by `cmake --build build --target python-wheel`).
"""
import sys

import quvin

SAMPLE_DATA = "95990913234012345678901234560112310012500"


def main(argv):
    if len(argv) not in (2, 3):
        print("usage: render_label.py OUTPUT.bmp [DATA]", file=sys.stderr)
        return 2
    data = argv[2] if len(argv) == 3 else SAMPLE_DATA
    try:
        quvin.ean128(data, argv[1])
    except quvin.QuvinError as error:  # ArgumentError or WriteError
        print("render_label.py: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
