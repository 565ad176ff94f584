#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The nupkg as NuGet reads it: a zip whose _rels/.rels names the nuspec, whose
[Content_Types].xml gives every file's extension a content type, whose nuspec
names the package (id Quvin, the version, the MIT licence expression, the
project address, the README, which the package holds), with the assembly under
lib/net45/ and each platform's library in runtimes/<rid>/native/, built for
that platform (its ELF or PE header).

    nupkg_check.py NUPKG VERSION PROJECT_URL PLATFORMS MISSING

PLATFORMS lists the rids the package must hold (separated by ";"), MISSING
those whose cross compiler is not installed: the test then says SKIPPED, or
fails under CI=true, once the rest is checked. An empty PROJECT_URL means the
build was given none; the nuspec must then have none either.
"""
import os
import posixpath
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tests", "support"))
from library_machine import left_out, platform_of  # noqa: E402

NUSPEC = "{http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd}"
TYPES = "{http://schemas.openxmlformats.org/package/2006/content-types}"
RELS = "{http://schemas.openxmlformats.org/package/2006/relationships}"
MANIFEST = "http://schemas.microsoft.com/packaging/2010/07/manifest"
NATIVE = {"linux-x64": "quvin.so", "linux-arm64": "quvin.so", "win-x64": "quvin.dll",
          "win-x86": "quvin.dll"}


def check(package, version, project_url, platforms):
    failures = []
    names = set(package.namelist())
    files = {name for name in names if not name.endswith("/")}
    for part in ("[Content_Types].xml", "_rels/.rels"):
        if part not in names:
            failures.append(f"no {part}: NuGet 2 does not read the package")
    if failures:
        return failures

    types = ElementTree.fromstring(package.read("[Content_Types].xml"))
    extensions = {d.get("Extension").lower() for d in types.iter(TYPES + "Default")}
    for name in sorted(files - {"[Content_Types].xml"}):
        base = posixpath.basename(name)   # ".rels" is of the extension rels
        extension = base.rsplit(".", 1)[1].lower() if "." in base else ""
        if extension not in extensions:
            failures.append(f"[Content_Types].xml gives {name} no content type")

    rels = ElementTree.fromstring(package.read("_rels/.rels"))
    targets = [r.get("Target").lstrip("/") for r in rels.iter(RELS + "Relationship")
               if r.get("Type") == MANIFEST]
    nuspecs = [name for name in files if "/" not in name and name.endswith(".nuspec")]
    if targets != nuspecs or len(nuspecs) != 1:
        return failures + [f"_rels/.rels names the manifest {targets}; the package holds {nuspecs}"]

    metadata = ElementTree.fromstring(package.read(nuspecs[0])).find(NUSPEC + "metadata")
    if metadata is None:
        return failures + [f"{nuspecs[0]} has no metadata in the nuspec namespace"]

    def field(name):
        element = metadata.find(NUSPEC + name)
        return None if element is None else element.text

    license_element = metadata.find(NUSPEC + "license")
    wanted = {"id": "Quvin", "version": version, "readme": "README.md",
              "projectUrl": project_url or None}
    for name, value in wanted.items():
        if field(name) != value:
            failures.append(f"the nuspec's {name} is {field(name)!r}, not {value!r}")
    if license_element is None or license_element.get("type") != "expression" \
            or license_element.text != "MIT":
        failures.append("the nuspec has no <license type=\"expression\">MIT</license>")
    if field("readme") and field("readme") not in files:
        failures.append(f"the nuspec names the README {field('readme')}, which the package lacks")

    for name in ("lib/net45/Quvin.Net.dll", "lib/net45/Quvin.Net.xml"):
        if name not in files:
            failures.append(f"no {name}")
    for rid in platforms:
        name = f"runtimes/{rid}/native/{NATIVE[rid]}"
        if name not in files:
            failures.append(f"no {name}")
            continue
        built = platform_of(package.read(name)[:4096])
        print(f"{name}: {built}")
        if built != rid:
            failures.append(f"{name} is built for {built}, not {rid}")
    strays = {name for name in files if name.startswith("runtimes/")} - {
        f"runtimes/{rid}/native/{NATIVE[rid]}" for rid in NATIVE}
    failures += [f"{name} is no platform's library" for name in sorted(strays)]
    return failures


def main(argv):
    nupkg, version, project_url = argv[1], argv[2], argv[3]
    platforms = [p for p in argv[4].split(";") if p]
    missing = [p for p in argv[5].split(";") if p]
    with zipfile.ZipFile(nupkg) as package:
        failures = check(package, version, project_url, platforms)
    if failures:
        sys.exit("\n".join(f"{nupkg}: {failure}" for failure in failures))
    left_out(missing)


if __name__ == "__main__":
    main(sys.argv)
