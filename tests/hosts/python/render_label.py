#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes one GS1-128 label image through quvin from Python, with ctypes
alone: the raw declaration, for a program that does without the quvin
package.

    python3 render_label.py LIBRARY OUTPUT.bmp [DATA]

LIBRARY is the path of quvin.so (Linux) or quvin.dll (Windows; the DLL's
bitness must match Python's). Exits 0 when the file is written, 1 otherwise.
"""
import ctypes
import os
import sys

SAMPLE_DATA = "95990913234012345678901234560112310012500"

RESULT_NAMES = {
    0: "RESULT_OK",
    101: "RESULT_BAD_LAYOUT",
    102: "RESULT_BAD_ARGUMENT",
    110: "RESULT_BAD_DATA",
    201: "RESULT_OPEN_FAILED",
    202: "RESULT_HEADER_WRITE_FAILED",
    203: "RESULT_LEGEND_WRITE_FAILED",
    204: "RESULT_BAR_WRITE_FAILED",
}


def load_ean128(library):
    # WinDLL: __stdcall, which 32-bit quvin.dll uses; on 64-bit Windows it is
    # the same as CDLL.
    # use_errno: ctypes.get_errno() then gives the call's errno.
    loader = ctypes.WinDLL if sys.platform == "win32" else ctypes.CDLL
    ean128 = loader(library, use_errno=True).EAN128
    ean128.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p,
                       ctypes.c_int32, ctypes.c_int32]
    ean128.restype = ctypes.c_int32
    return ean128


def encode_path(path):
    # The library opens the path as bytes: the ANSI code page on Windows, the
    # file system's encoding elsewhere.
    return path.encode("mbcs") if sys.platform == "win32" else os.fsencode(path)


def main(argv):
    if len(argv) not in (3, 4):
        print("usage: render_label.py LIBRARY OUTPUT.bmp [DATA]", file=sys.stderr)
        return 2
    data = argv[3] if len(argv) == 4 else SAMPLE_DATA
    ean128 = load_ean128(argv[1])
    result = ean128(10, data.encode("ascii"), encode_path(argv[2]), 300, 0)
    reason = os.strerror(ctypes.get_errno()) if 201 <= result <= 204 else ""
    if result != 0:
        print("render_label.py: EAN128 returned %d (%s)%s"
              % (result, RESULT_NAMES.get(result, "unknown"), reason and ": " + reason),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
