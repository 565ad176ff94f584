#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Library files that must not load, for the unit's load errors:

    load_fixtures.py QUVIN_SO FOLDER

FOLDER/aarch64/quvin.so is QUVIN_SO with the ELF machine of 64-bit ARM in
its header; FOLDER/text/quvin.so is a text file; FOLDER/missing/ is empty."""
import os
import shutil
import struct
import sys

library, folder = sys.argv[1], sys.argv[2]
shutil.rmtree(folder, ignore_errors=True)
for name in ("aarch64", "text", "missing"):
    os.makedirs(os.path.join(folder, name))
with open(library, "rb") as built:
    image = bytearray(built.read())
if image[:4] != b"\x7fELF" or image[5] != 1:
    sys.exit(f"{library} is not a little-endian ELF file")
struct.pack_into("<H", image, 18, 183)  # e_machine: EM_AARCH64
with open(os.path.join(folder, "aarch64", "quvin.so"), "wb") as out:
    out.write(image)
with open(os.path.join(folder, "text", "quvin.so"), "w", encoding="ascii") as out:
    out.write("not a library\n")
