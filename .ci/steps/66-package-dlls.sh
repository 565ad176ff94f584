#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows DLLs inside the bindings' packages. The package targets
# (python-wheel, node-package, java-jar, nuget-package) are built in a build
# with the tests and the bindings, each writing its files into
# <build>/packages/. Every package there (.whl, .tgz, .jar, .nupkg, and the
# Windows zips of step 65 when that step's folder is present) is opened as
# its ecosystem opens it, and each quvin.dll in it is taken by the folder or
# tag that names its platform:
#
#   wheel  the file name's platform tag   win_amd64          win32
#   npm    the folder                     win32-x64/         win32-ia32/
#   jar    JNA's resource folder          win32-x86-64/      win32-x86/
#   nupkg  the runtime folder             runtimes/win-x64/native/  runtimes/win-x86/native/
#   zip    the zip's name                 -win64.zip         -win32.zip
#
# Each must be built for that platform (its PE header's Machine, read by
# tests/support/library_machine.py), and must load under wine (64-bit or
# 32-bit) in tests/hosts/dll_host.c, built here with MinGW-w64, whose series
# of calls must give what it gives against this build's quvin.so on Linux
# and whose three layouts must equal the Linux command's files byte for byte.
# A DLL in a folder that names no Windows platform fails the step.
#
# Under CI=true each of the four package kinds must be there and hold both
# Windows DLLs; elsewhere the step checks the packages that were made. Where
# the cross compilers or wine are missing the step says so and skips; under
# CI=true it fails instead.
#
#   QUVIN_PACKAGES=DIR   open the packages in DIR instead of building them
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

work="build-package-dlls"
for triplet in x86_64-w64-mingw32 i686-w64-mingw32; do
  command -v "$triplet-gcc" >/dev/null ||
    skip "$triplet-gcc not found (Debian: gcc-mingw-w64-x86-64, gcc-mingw-w64-i686)"
done
command -v python3 >/dev/null || skip "python3 not found (Debian: python3)"

rm -rf "$work"
mkdir -p "$work/reference" "$work/dlls"

# ---- What Linux gives: the command's files and dll_host's series ----
reference_labels "$work/reference"

if [ -n "${QUVIN_PACKAGES:-}" ]; then
  packages=$QUVIN_PACKAGES
  echo "== the packages in $packages"
  preset_build release quvin
else
  # The package targets this build defines (a binding whose tools are
  # missing defines none; under CI=true the coverage check below fails).
  started=$EPOCHREALTIME
  # The test preset's build, which CI's test command has built already.
  build=build
  cmake --preset test >/dev/null
  defined=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
  targets=()
  for target in python-wheel node-package java-jar nuget-package; do
    if grep -qx "$target" <<<"$defined"; then
      targets+=("$target")
    else
      echo "== no target $target in this build"
    fi
  done
  [ "${#targets[@]}" -eq 0 ] || preset_build test "${targets[@]}"
  preset_build release quvin
  packages=$build/packages
  echo "== built ${targets[*]:-no package} in $(seconds_since "$started") s"
fi
[ -d "$packages" ] || skip "no folder $packages: no package was made"

# dll_host, for Linux against quvin.so and for each Windows.
gcc -O2 -Iinclude -Itests -o "$work/dll_host" tests/hosts/dll_host.c -ldl
for arch in x86_64 i686; do
  "$arch-w64-mingw32-gcc" -O2 -Wall -Wextra -Werror -static-libgcc -Iinclude -Itests \
    -o "$work/dll_host-$arch.exe" tests/hosts/dll_host.c
done
mkdir "$work/linux-series"
"$work/dll_host" build-release/quvin.so "$work/linux-series" >"$work/linux-series.txt"

# ---- Open the packages: every DLL with the platform its folder names ----
# One line per DLL: KIND PLATFORM EXTRACTED PACKAGE!MEMBER
zips=()
for zip in build-windows-x64/packages/quvin-*-win64.zip build-windows-x86/packages/quvin-*-win32.zip; do
  [ -f "$zip" ] && zips+=("$zip")
done
python3 - "$work/dlls" "$packages" "${zips[@]}" >"$work/dlls.txt" <<'EOF'
import os
import re
import sys
import tarfile
import zipfile

out, folder, zips = sys.argv[1], sys.argv[2], sys.argv[3:]
KINDS = {".whl": "wheel", ".tgz": "npm", ".jar": "jar", ".nupkg": "nupkg"}
FOLDERS = {"npm": {"win32-x64": "win-x64", "win32-ia32": "win-x86"},
           "jar": {"win32-x86-64": "win-x64", "win32-x86": "win-x86"}}
WHEEL_TAGS = {"win_amd64": "win-x64", "win32": "win-x86"}


def platform(kind, package, member):
    parts = member.split("/")
    if kind == "wheel":
        # name-version(-build)?-python-abi-platform.whl; a platform tag may
        # join several with dots.
        tags = os.path.basename(package)[:-len(".whl")].split("-")[-1].split(".")
        found = {WHEEL_TAGS.get(tag, "unknown") for tag in tags}
        return found.pop() if len(found) == 1 else "unknown"
    if kind == "nupkg":
        match = re.fullmatch(r"runtimes/(win-x64|win-x86)/native/[^/]+", member)
        return match.group(1) if match else "unknown"
    if kind == "zip":
        match = re.search(r"-win(64|32)\.zip$", package)
        return {"64": "win-x64", "32": "win-x86"}[match.group(1)] if match else "unknown"
    named = [FOLDERS[kind][part] for part in parts[:-1] if part in FOLDERS[kind]]
    return named[0] if len(named) == 1 else "unknown"


def members(package):
    """(name, bytes) of every quvin.dll in the package (a managed assembly such
    as the NuGet package's Quvin.Net.dll is not the library)."""
    if package.endswith(".tgz"):
        with tarfile.open(package) as tar:
            for info in tar.getmembers():
                if info.isfile() and os.path.basename(info.name).lower() == "quvin.dll":
                    yield info.name, tar.extractfile(info).read()
    else:
        with zipfile.ZipFile(package) as archive:
            for name in archive.namelist():
                if os.path.basename(name).lower() == "quvin.dll":
                    yield name, archive.read(name)


found = []
for root, _, files in os.walk(folder):
    found += [os.path.join(root, name) for name in sorted(files) if os.path.splitext(name)[1] in KINDS]
n = 0
for package in found + zips:
    kind = "zip" if package in zips else KINDS[os.path.splitext(package)[1]]
    dlls = 0
    for name, data in members(package):
        n += 1
        dlls += 1
        where = os.path.join(out, str(n))
        os.makedirs(where)
        with open(os.path.join(where, "quvin.dll"), "wb") as dll:
            dll.write(data)
        print(kind, platform(kind, package, name), where, f"{package}!{name}")
    if dlls == 0:
        print(kind, "none", "-", package)
EOF

cat "$work/dlls.txt"

# ---- Each DLL: its header, then under wine ----
wine_start "$PWD/$work/wineprefix"
checked=()
while read -r kind platform extracted source; do
  [ "$platform" != none ] || continue
  case $platform in
    win-x64) arch=x86_64 ;;
    win-x86) arch=i686 ;;
    *) fail "$source: a DLL in a folder that names no Windows platform" ;;
  esac
  python3 tests/support/library_machine.py --expect "$platform" "$extracted/quvin.dll" >/dev/null ||
    fail "$source is in the $platform folder of its $kind package, yet built for another machine"
  cp "$work/dll_host-$arch.exe" "$extracted/dll_host.exe"
  mkdir "$extracted/series"
  (cd "$extracted" && timeout 300 wine dll_host.exe quvin.dll series 2>dll_host.err |
     tr -d '\r' >series.txt) ||
    { cat "$extracted/dll_host.err" >&2; fail "$source: dll_host under $arch wine failed"; }
  diff -u "$work/linux-series.txt" "$extracted/series.txt" ||
    fail "$source: dll_host's series under wine differs from quvin.so's"
  for layout in "${LAYOUTS[@]}"; do
    read -r name _ <<<"$layout"
    cmp "$extracted/series/$name.bmp" "$work/reference/$name.bmp" ||
      fail "$source: $name.bmp under wine is not the Linux command's"
  done
  echo "== $kind $platform $source: built for $platform, $(wc -l <"$extracted/series.txt") calls" \
       "under $arch wine as on Linux, the three layouts the Linux command's"
  checked+=("$kind $platform")
done <"$work/dlls.txt"
wine_stop

# ---- Every package kind with both DLLs ----
missing=()
for kind in wheel npm jar nupkg; do
  for platform in win-x64 win-x86; do
    printf '%s\n' "${checked[@]}" | grep -qx "$kind $platform" || missing+=("$kind $platform")
  done
done
if [ "${#missing[@]}" -gt 0 ]; then
  [ "${CI:-}" != true ] || fail "no Windows DLL checked for: ${missing[*]}"
  echo "SKIPPED: no package holds the DLL for: ${missing[*]}"
fi
echo "== ${#checked[@]} Windows DLLs in the packages checked"
