#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The installed package's type hints take what the binding takes.

    types_check.py MYPY PYTHON

PYTHON is the interpreter the package is installed for (a venv's). Each
call below is run by PYTHON and checked by MYPY --strict: a call that runs
must pass mypy, and one the binding refuses with TypeError must fail it.
"""
import os
import subprocess
import sys
import tempfile

DATA = "95990913234012345678901234560112310012500"
# (the call, whether the binding takes it)
CALLS = [
    (f'quvin.ean128("{DATA}", OUT)', True),
    (f'quvin.ean128(b"{DATA}", OUT.encode())', True),
    (f'quvin.ean128(bytearray(b"{DATA}"), pathlib.Path(OUT))', True),
    (f'quvin.ean128(memoryview(b"{DATA}"), OUT, 600, fine_mode=1)', True),
    (f'quvin.ean128("{DATA}", bytearray(OUT.encode()), resolution=400)', True),
    (f'image: bytes = quvin.render("{DATA}", 600, 2)', True),
    (f'image: bytes = quvin.render(bytearray(b"{DATA}"), resolution=300)', True),
    ('quvin.ean128(12345, OUT)', False),
    ('quvin.ean128(None, OUT)', False),
    (f'quvin.ean128(["{DATA}"], OUT)', False),
    (f'quvin.ean128("{DATA}", 7)', False),
    (f'quvin.ean128("{DATA}", None)', False),
    (f'quvin.ean128("{DATA}", OUT, "300")', False),
    (f'quvin.ean128("{DATA}", OUT, 300.0)', False),
    (f'quvin.ean128("{DATA}", OUT, 600, None)', False),
    (f'quvin.render("{DATA}", OUT)', False),
    ('quvin.render(12345)', False),
]


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    mypy, python = argv[1:]
    wrong = 0
    with tempfile.TemporaryDirectory() as folder:
        programs = []
        for number, (call, taken) in enumerate(CALLS):
            program = os.path.join(folder, f"call{number}.py")
            with open(program, "w") as f:
                f.write(f"import os, pathlib\nimport quvin\n\nOUT = os.path.join({folder!r}, 'label.bmp')\n"
                        f"{call}\n")
            programs.append(program)
            ran = subprocess.run([python, program], capture_output=True, text=True)
            runs = ran.returncode == 0
            if runs != taken or (not runs and "TypeError" not in ran.stderr):
                print(f"{call}: the binding {'takes' if runs else 'refuses'} it:\n{ran.stderr}")
                wrong += 1
        # One mypy run over every program; each error line names its file.
        checked = subprocess.run([mypy, "--strict", "--no-incremental", "--cache-dir", os.devnull,
                                  "--python-executable", python] + programs,
                                 capture_output=True, text=True, cwd=folder)
        if checked.returncode not in (0, 1) or "error:" in checked.stderr:
            print(f"mypy did not run:\n{checked.stdout}{checked.stderr}")
            return 1
        for program, (call, taken) in zip(programs, CALLS):
            errors = [line for line in checked.stdout.splitlines()
                      if line.startswith(os.path.basename(program) + ":") or line.startswith(program + ":")]
            if (not errors) != taken:
                print(f"{call}: mypy {'fails' if errors else 'passes'} it, but the binding "
                      f"{'takes' if taken else 'refuses'} it:\n" + "\n".join(errors))
                wrong += 1
            else:
                print(f"{call}: {'taken' if taken else 'refused'} by both")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
