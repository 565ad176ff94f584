#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Each wheel in the packages folder, opened as pip opens it.

    wheels_check.py READELF PACKAGES VERSION PLATFORM... -- BUILT...

PLATFORM... are the platforms there are wheels for, BUILT... those whose
library this build made. For each built platform there must be one wheel
quvin-VERSION-py3-none-TAG.whl whose WHEEL file says Root-Is-Purelib false
and Tag py3-none-TAG; whose RECORD lists every other file of it with its
sha256 and size; which holds the package and one library, quvin.dll for a
Windows tag and quvin.so for a manylinux one, built for the platform the tag
names (tests/support/library_machine.py); whose manylinux_2_X tag has
the X of the highest GLIBC_2.X that library needs; and which pip, told to
install for that tag, installs with its library. A platform not built is
reported; under CI=true it fails the test.
"""
import base64
import glob
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tests", "support"))
from library_machine import platform_of  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from build_wheel import MANYLINUX_ARCHES, WINDOWS_TAGS, glibc_minor  # noqa: E402

# What a wheel's file name says: name-version-python-abi-platform.whl.
NAME = re.compile(r"^(?P<name>[^-]+)-(?P<version>[^-]+)-(?P<python>[^-]+)-(?P<abi>[^-]+)-(?P<platform>[^-]+)\.whl$")


def platform_of_tag(tag):
    """The platform (library_machine.py's name) a wheel's platform tag names."""
    for platform, windows in WINDOWS_TAGS.items():
        if tag == windows:
            return platform
    m = re.fullmatch(r"manylinux_2_(\d+)_(\w+)", tag)
    for platform, arch in MANYLINUX_ARCHES.items():
        if m and m.group(2) == arch:
            return platform
    return None


def check_wheel(readelf, path, version, folder):
    """The faults of the wheel at path; [] when there are none."""
    faults = []
    name = NAME.match(os.path.basename(path))
    if not name or name["name"] != "quvin" or name["version"] != version:
        return [f"the file name is not quvin-{version}-PYTHON-ABI-PLATFORM.whl"]
    tag = f"{name['python']}-{name['abi']}-{name['platform']}"
    platform = platform_of_tag(name["platform"])
    if name["python"] != "py3" or name["abi"] != "none" or platform is None:
        faults.append(f"tag {tag} is not py3-none-(win_amd64|win32|manylinux_2_X_x86_64|manylinux_2_X_aarch64)")
    with zipfile.ZipFile(path) as wheel:
        files = {info.filename: wheel.read(info) for info in wheel.infolist() if not info.is_dir()}
    info = f"quvin-{version}.dist-info/"
    metadata = files.get(info + "WHEEL", b"").decode()
    if "Root-Is-Purelib: false" not in metadata.splitlines():
        faults.append("WHEEL does not say Root-Is-Purelib: false")
    tags = [line.split(":", 1)[1].strip() for line in metadata.splitlines() if line.startswith("Tag:")]
    if tags != [tag]:
        faults.append(f"WHEEL's tags are {tags}, not the file name's {tag}")
    record = files.get(info + "RECORD", b"").decode().splitlines()
    listed = {}
    for line in record:
        fields = line.rsplit(",", 2)
        if len(fields) == 3:
            listed[fields[0]] = (fields[1], fields[2])
    for file, data in files.items():
        if file == info + "RECORD":
            continue
        digest = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        if listed.get(file) != (digest, str(len(data))):
            faults.append(f"RECORD gives {file} as {listed.get(file)}, not ({digest}, {len(data)})")
    for file in set(listed) - set(files) - {info + "RECORD"}:
        faults.append(f"RECORD lists {file}, which the wheel lacks")
    for needed in ("quvin/__init__.py", "quvin/_version.py", "quvin/py.typed", info + "METADATA"):
        if needed not in files:
            faults.append(f"it has no {needed}")
    libraries = sorted(f for f in files if f.endswith((".so", ".dll")))
    expected = ["quvin/quvin.dll"] if platform and platform.startswith("win") else ["quvin/quvin.so"]
    if libraries != expected:
        faults.append(f"its libraries are {libraries}, not {expected}")
    for library in libraries:
        built_for = platform_of(files[library])
        if built_for != platform:
            faults.append(f"{library} is built for {built_for}, not {platform} as the tag {name['platform']} says")
        elif library.endswith(".so"):
            copy = os.path.join(folder, "quvin.so")
            with open(copy, "wb") as f:
                f.write(files[library])
            minor = glibc_minor(readelf, copy)
            if not name["platform"].startswith(f"manylinux_2_{minor}_"):
                faults.append(f"{library} needs GLIBC_2.{minor}, so the tag is manylinux_2_{minor}, "
                              f"not {name['platform']}")
    if not faults:
        faults += pip_installs(path, name["platform"], expected[0])
    return faults


def pip_installs(path, tag, library):
    """pip, told it installs for the platform tag, installs the wheel and
    its library; [] when it does."""
    with tempfile.TemporaryDirectory() as target:
        pip = subprocess.run([sys.executable, "-m", "pip", "install", "--no-index", "--no-deps",
                              "--only-binary=:all:", "--platform", tag, "--disable-pip-version-check",
                              "--no-cache-dir", "--quiet", "--target", target, path],
                             capture_output=True, text=True)
        if pip.returncode != 0:
            return [f"pip does not install it for {tag}:\n{pip.stdout}{pip.stderr}"]
        if not os.path.isfile(os.path.join(target, library)):
            return [f"pip installed no {library} for {tag}"]
    return []


def main(argv):
    if "--" not in argv or len(argv) < 5:
        sys.exit(__doc__)
    split = argv.index("--")
    readelf, packages, version = argv[1:4]
    platforms, built = argv[4:split], argv[split + 1:]
    wheels = glob.glob(os.path.join(packages, f"quvin-{version}-*.whl"))
    failed = False
    found = {}
    for path in sorted(wheels):
        m = NAME.match(os.path.basename(path))
        platform = platform_of_tag(m["platform"]) if m else None
        found.setdefault(platform, []).append(path)
        faults = check_wheel(readelf, path, version, packages)
        for fault in faults:
            print(f"{os.path.basename(path)}: {fault}")
        failed = failed or bool(faults)
        if not faults:
            print(f"{os.path.basename(path)}: {platform}, tags, RECORD and library correct")
    for platform in platforms:
        paths = found.get(platform, [])
        if platform in built and len(paths) != 1:
            print(f"{platform}: {len(paths)} wheels, not 1: {paths}")
            failed = True
        elif platform not in built:
            ci = os.environ.get("CI") == "true"
            print(f"{platform}: no wheel, as its library was not built (its cross compiler is missing)"
                  + ("; under CI every platform's wheel is needed" if ci else ""))
            failed = failed or ci
    for platform in set(found) - set(platforms):
        print(f"{found[platform]}: a wheel for no platform there is")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
