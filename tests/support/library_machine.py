#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The platform a shared library is built for, read from its own header: the
ELF e_machine (and class) of a .so, the PE/COFF Machine of a .dll.

    library_machine.py FILE...            prints "PLATFORM FILE" for each
    library_machine.py --expect PLATFORM FILE...
                                          exits 1 unless every FILE is PLATFORM

PLATFORM is one of linux-x64, linux-x86, linux-arm64, linux-arm, linux-s390x,
win-x64, win-x86, win-arm64, or "unknown". A package test imports
platform_of() and names each bundled library's folder by what it finds, and
left_out() for the platforms a package was made without.
"""
import os
import struct
import sys

ELF_MACHINES = {(2, 62): "linux-x64", (1, 3): "linux-x86", (2, 183): "linux-arm64",
                (1, 40): "linux-arm", (2, 22): "linux-s390x"}
PE_MACHINES = {0x8664: "win-x64", 0x14C: "win-x86", 0xAA64: "win-arm64"}


def platform_of(data):
    """The platform of the library whose bytes (at least its first 4 KB) are data."""
    if data[:4] == b"\x7fELF" and len(data) >= 20:
        elf_class, byte_order = data[4], data[5]
        machine = struct.unpack_from("<H" if byte_order == 1 else ">H", data, 18)[0]
        return ELF_MACHINES.get((elf_class, machine), "unknown")
    if data[:2] == b"MZ" and len(data) >= 0x40:
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] == b"PE\0\0" and len(data) >= pe + 6:
            return PE_MACHINES.get(struct.unpack_from("<H", data, pe + 4)[0], "unknown")
    return "unknown"


def left_out(missing):
    """A package made without the libraries of the platforms in missing (their
    cross compilers are not installed): under CI=true that fails the test,
    elsewhere it is skipped, as the SKIPPED line says."""
    if not missing:
        return
    why = f"no library for {', '.join(missing)}: its cross compiler is not installed"
    if os.environ.get("CI") == "true":
        sys.exit(why)
    print(f"SKIPPED: {why}")


def main(argv):
    expect = None
    if argv[:1] == ["--expect"]:
        expect, argv = argv[1], argv[2:]
    wrong = 0
    for name in argv:
        with open(name, "rb") as library:
            platform = platform_of(library.read(4096))
        print(platform, name)
        if expect is not None and platform != expect:
            print(f"{name} is built for {platform}, not {expect}", file=sys.stderr)
            wrong += 1
    return 1 if wrong or not argv else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
