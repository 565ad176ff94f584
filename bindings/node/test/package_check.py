#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The npm tgz read as npm unpacks it: its files under package/, each bundled
library in prebuilds/<platform>-<arch>/ built for the platform its folder
names (read from the library's own header), and one for every platform the
binding picks a file for.

    package_check.py quvin-<version>.tgz VERSION

A platform whose cross toolchain this build lacked is left out of the
package: that says SKIPPED, after every other check; under CI=true it fails.
"""
import json
import os
import sys
import tarfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
from library_machine import left_out, platform_of  # noqa: E402

# Node's process.platform-process.arch: the library's file and what its
# header must say.
FOLDERS = {
    "linux-x64": ("quvin.so", "linux-x64"),
    "linux-arm64": ("quvin.so", "linux-arm64"),
    "win32-x64": ("quvin.dll", "win-x64"),
    "win32-ia32": ("quvin.dll", "win-x86"),
}


def main(tgz, version):
    wrong = []
    found = {}
    with tarfile.open(tgz, "r:gz") as package:
        members = {m.name: m for m in package.getmembers() if m.isfile()}
        outside = [name for name in members if not name.startswith("package/")]
        if outside:
            wrong.append(f"files outside package/, which npm does not install: {outside}")
        manifest = json.load(package.extractfile("package/package.json"))
        if manifest.get("version") != version:
            wrong.append(f"package.json has version {manifest.get('version')}, not {version}")
        for name, member in members.items():
            parts = name.split("/")
            if parts[1:2] != ["prebuilds"]:
                continue
            if len(parts) != 4 or parts[2] not in FOLDERS:
                wrong.append(f"{name}: prebuilds/ holds only {', '.join(FOLDERS)}/, one library each")
                continue
            file, platform = FOLDERS[parts[2]]
            if parts[3] != file:
                wrong.append(f"{name}: the {parts[2]} library is {file}")
                continue
            built = platform_of(package.extractfile(member).read(4096))
            if built != platform:
                wrong.append(f"{name} is built for {built}, not {platform} as its folder says")
            found[parts[2]] = name
    if wrong:
        sys.exit("\n".join(wrong))
    for folder in FOLDERS:
        print(f"{folder}: {found.get(folder, 'missing')}")
    left_out([folder for folder in FOLDERS if folder not in found])


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
