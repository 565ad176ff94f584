#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The product builds whatever the optional tools do. In a copy of the
# sources, with stand-ins that exit 1 for the bindings' tools first on the
# PATH (python3, fpc, mcs, mono, javac, jar, java, npm, node, php, composer):
#  - the README's first command (the build preset), its command for the
#    Debian package and `cmake --install` succeed, and the build preset
#    builds the product's targets only;
#  - asking for a binding stops configure, naming the broken tool and its
#    Debian package.
# And a python3 with setuptools, wheel and venv but not build, first on the
# PATH, is refused by the wheel's probe even when configure runs in the
# source folder, where the folder build/ could pass for the module.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/quvin
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work" --one-top-level=quvin

# ---- Stand-ins that fail ----
broken=$work/broken-tools
mkdir -p "$broken"
for tool in python3 fpc mcs mono javac jar java npm node php composer; do
  printf '#!/bin/sh\necho "%s: broken stand-in" >&2\nexit 1\n' "$tool" >"$broken/$tool"
  chmod +x "$broken/$tool"
done
with_broken() { (cd "$copy" && PATH="$broken:$PATH" "$@"); }

build_command=$(readme_command build)
deb_command=$(readme_command deb)
with_broken bash -c "$build_command" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; fail "the README's first command failed with broken tools on the PATH"; }
[ -f "$copy/label.bmp" ] || fail "the README's first command wrote no label.bmp"
echo "broken tools on the PATH: the README's first command renders label.bmp"

# The default build is the product: these targets and no others.
targets=$(sed -n 's/^\[ *[0-9]*%\] Built target //p' "$work/build.log" | sort | paste -sd ' ' -)
[ "$targets" = "quvin quvin-cli quvin_core quvin_headers" ] ||
  [ "$targets" = "quvin quvin-cli quvin_core" ] ||
  fail "the build preset built more than the product: $targets"
echo "the build preset builds the product only: $targets"

with_broken bash -c "$deb_command" >"$work/deb.log" 2>&1 ||
  { tail -30 "$work/deb.log"; fail "the README's package command failed with broken tools on the PATH"; }
compgen -G "$copy/build-deb/packages/quvin_*.deb" >/dev/null || fail "the package command made no .deb"
with_broken cmake --install build --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { tail -30 "$work/install.log"; fail "cmake --install failed with broken tools on the PATH"; }
[ -f "$work/prefix/include/quvin.h" ] && [ -x "$work/prefix/bin/quvin" ] ||
  fail "cmake --install did not install quvin.h and the command"
echo "broken tools on the PATH: the .deb is made and cmake --install installs"

# ---- A binding asked for stops at configure, naming its tool ----
# A stand-in first on the PATH is passed over for a working tool further
# on; named as the tool, it stops configure. Binding, its cache entry, the
# tool, the Debian package named.
for asked in "python QUVIN_PYTHON python3 python3-build" "node NODE node nodejs" \
             "java JAVAC javac default-jdk-headless" "dotnet MCS mcs mono-mcs" "php PHP php php-cli" \
             "pascal FPC fpc fp-compiler"; do
  read -r binding entry tool package <<<"$asked"
  if with_broken cmake -S . -B "$work/asked-$binding" -DQUVIN_BUILD_TESTS=ON -DQUVIN_BINDINGS="$binding" \
       -D"$entry=$broken/$tool" >"$work/asked-$binding.log" 2>&1; then
    fail "QUVIN_BINDINGS=$binding configured with $tool a stand-in that exits 1"
  fi
  grep -q "QUVIN_BINDINGS=$binding needs $tool" "$work/asked-$binding.log" &&
    grep -q "$package" "$work/asked-$binding.log" ||
    { cat "$work/asked-$binding.log"; fail "QUVIN_BINDINGS=$binding stopped, but without naming $tool and $package"; }
done
echo "each binding asked for with its tool broken stops configure, naming the tool and its package"

# ---- A python3 without build, configured from the source folder ----
# A venv without the system's packages, given setuptools and wheel (and
# venv and ensurepip from the standard library) but not build.
# The first python3 on the PATH that has setuptools and wheel.
python=
while read -r candidate; do
  if "$candidate" -I -c 'import setuptools, wheel' 2>/dev/null; then python=$candidate; break; fi
done < <(type -ap python3)
[ -n "$python" ] || skip "no python3 with setuptools and wheel (Debian: python3-setuptools, python3-wheel)"
nobuild=$work/python-without-build
"$python" -m venv --without-pip "$nobuild" || skip "python3 -m venv failed (Debian: python3-venv)"
site=$("$nobuild/bin/python3" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
for module in setuptools wheel pkg_resources _distutils_hack; do
  origin=$("$python" -c "import os, $module; print(os.path.dirname($module.__file__))")
  ln -s "$origin" "$site/$module"
done
"$nobuild/bin/python3" -c 'import setuptools, wheel, venv, ensurepip' ||
  fail "the stand-in python3 lacks setuptools, wheel or venv"
if (cd "$work" && "$nobuild/bin/python3" -c 'import build' 2>/dev/null); then
  fail "the stand-in python3 has the module build"
fi
mkdir -p "$copy/build"
(cd "$copy" && "$nobuild/bin/python3" -c 'import build') ||
  fail "in the source folder, build/ does not pass for the module: the checks below would prove nothing"
# First on the PATH, it is passed over for one that has build.
(cd "$copy" && PATH="$nobuild/bin:$PATH" cmake -S . -B build-python -DQUVIN_BINDINGS=python \
   >"$work/python.log" 2>&1) || { cat "$work/python.log"; fail "configure with python3 on the PATH failed"; }
taken=$(sed -n 's/^QUVIN_PYTHON:[A-Z]*=//p' "$copy/build-python/CMakeCache.txt")
[ "$taken" != "$nobuild/bin/python3" ] ||
  fail "the wheel's probe took a python3 without the module build (configured from the source folder)"
# Named as the one to use, it stops configure.
if (cd "$copy" && cmake -S . -B build-python-named -DQUVIN_BINDINGS=python \
      -DQUVIN_PYTHON="$nobuild/bin/python3" >"$work/python-named.log" 2>&1); then
  fail "QUVIN_PYTHON, a python3 without the module build, was taken for the wheel"
fi
grep -q 'python3-build' "$work/python-named.log" ||
  { cat "$work/python-named.log"; fail "the python3 without build was refused, but python3-build not named"; }
echo "a python3 without build is passed over on the PATH and refused when named, from the source folder too"
