# SPDX-License-Identifier: MIT
"""Eight Python threads making labels at once through ctypes.

    python_threads.py LIBRARY OUTDIR

Writes every case once from one thread, then has 8 threads go through the
cases 25 times each from places of their own, every fifth call invalid, and
compares each call's result and file with the single-thread ones. Exits 0
when all are equal."""
import ctypes
import os
import sys
import threading

THREADS = 8
CALLS = 250  # per thread

# (data, resolution, fineMode, expected result): four valid, one invalid.
CASES = [
    ("95990913234012345678901234560112310012500", 300, 0, 0),
    ("01923547700819915396580918394226937526525", 600, 1, 0),
    ("01442685046397786028126769401510790989673", 600, 2, 0),
    ("28832162431568943564049676717739052833198", 1200, 0, 0),
    ("0000000000000000000H000000000000000000000", 300, 0, 110),
    ("06429113846068641011132033255130651734873", 600, 1, 0),
    ("31415926535897932384626433832795028841971", 300, 0, 0),
    ("27182818284590452353602874713526624977572", 600, 2, 0),
    ("16180339887498948482045868343656381177203", 400, 0, 0),
    ("95990913234012345678901234560112310012500", 500, 0, 102),
]


def main():
    library, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    ean128 = ctypes.CDLL(library).EAN128
    ean128.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p,
                       ctypes.c_int32, ctypes.c_int32]
    ean128.restype = ctypes.c_int32

    def call(case, path):
        data, resolution, fine_mode, _ = CASES[case]
        if os.path.exists(path):
            os.remove(path)
        result = ean128(10, data.encode("ascii"), os.fsencode(path), resolution, fine_mode)
        content = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                content = f.read()
        return result, content

    reference = []
    for case in range(len(CASES)):
        result, content = call(case, os.path.join(outdir, "reference-%d.bmp" % case))
        if result != CASES[case][3]:
            sys.exit("case %d alone returned %d, expected %d" % (case, result, CASES[case][3]))
        reference.append(content)

    wrong = []

    def worker(index):
        for k in range(CALLS):
            case = (3 * index + k) % len(CASES)
            path = os.path.join(outdir, "thread-%d-%d.bmp" % (index, k % 10))
            result, content = call(case, path)
            if (result, content) != (CASES[case][3], reference[case]):
                wrong.append("thread %d call %d (case %d): result %d, file %s" % (
                    index, k, case, result,
                    "none" if content is None else "of other bytes" if content != reference[case] else "equal"))

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("%d threads, %d calls: %d wrong" % (THREADS, THREADS * CALLS, len(wrong)))
    for line in wrong[:10]:
        print(line)
    sys.exit(1 if wrong else 0)


main()
