#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the wheel of one platform from a staged package folder.

    build_wheel.py READELF STAGE PLATFORM OUTDIR

STAGE holds the package with the library of PLATFORM (quvin.so or
quvin.dll in STAGE/quvin). The wheel is tagged py3-none-TAG:

    win-x64      win_amd64
    win-x86      win32
    linux-x64    manylinux_2_X_x86_64
    linux-arm64  manylinux_2_X_aarch64

where X is the highest GLIBC_2.X the library needs, read from its version
needs with READELF. The wheel goes to OUTDIR, in place of an older wheel of
the same platform.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

MANYLINUX_ARCHES = {"linux-x64": "x86_64", "linux-arm64": "aarch64"}
WINDOWS_TAGS = {"win-x64": "win_amd64", "win-x86": "win32"}


def glibc_minor(readelf, library):
    """The highest X of the GLIBC_2.X versions the library needs."""
    out = subprocess.run([readelf, "--version-info", "--wide", library], check=True,
                         capture_output=True, text=True).stdout
    needs = out.split("Version needs section", 1)
    minors = [int(m) for m in re.findall(r"Name: GLIBC_2\.(\d+)", needs[1] if len(needs) == 2 else "")]
    if not minors:
        sys.exit(f"{library}: needs no GLIBC_2.X version; readelf said:\n{out}")
    return max(minors)


def tag_of(readelf, stage, platform):
    if platform in WINDOWS_TAGS:
        return WINDOWS_TAGS[platform]
    if platform in MANYLINUX_ARCHES:
        minor = glibc_minor(readelf, os.path.join(stage, "quvin", "quvin.so"))
        return f"manylinux_2_{minor}_{MANYLINUX_ARCHES[platform]}"
    sys.exit(f"build_wheel.py: no platform {platform}")


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    readelf, stage, platform, outdir = argv[1:]
    tag = tag_of(readelf, stage, platform)
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=outdir) as built:
        env = dict(os.environ, QUVIN_WHEEL_PLATFORM=tag)
        log = os.path.join(os.path.dirname(stage), f"build-{platform}.log")
        with open(log, "w") as out:
            result = subprocess.run([sys.executable, "-m", "build", "--wheel", "--no-isolation",
                                     "--outdir", built, stage], env=env, stdout=out, stderr=out)
        if result.returncode != 0:
            sys.exit(f"building the {platform} wheel failed; see {log}")
        wheels = glob.glob(os.path.join(built, "*.whl"))
        if len(wheels) != 1 or not wheels[0].endswith(f"-py3-none-{tag}.whl"):
            sys.exit(f"the {platform} wheel is {wheels}, not one tagged py3-none-{tag}")
        name = os.path.basename(wheels[0])
        prefix = name.split("-py3-")[0]
        arch = MANYLINUX_ARCHES.get(platform)
        older = f"{prefix}-py3-none-manylinux_*_{arch}.whl" if arch else f"{prefix}-py3-none-{tag}.whl"
        for old in glob.glob(os.path.join(outdir, older)):
            os.unlink(old)
        os.replace(wheels[0], os.path.join(outdir, name))
        print(os.path.join(outdir, name))


if __name__ == "__main__":
    main(sys.argv)
