#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Other processors: cross-builds quvin.so, the quvin command and the C hosts
# for 64-bit ARM, 32-bit ARM (hard float) and big-endian 64-bit IBM Z with
# Debian's cross compilers, and runs them under qemu-user. The fixed series
# of calls of tests/hosts/dll_host.c through each library loaded at run time, and
# the command in all three layouts, must give every result and every byte
# of every file that the x86-64 build gives. On s390x the unit tests run
# too, against GoogleTest built from Debian's sources with the cross
# compiler.
#
# Where a cross compiler, qemu-user or the GoogleTest sources are missing,
# the step says so and skips; under CI=true it fails instead.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

work="build-cross"
# the preset, the architecture name of qemu-user, Debian's triplet
targets=("arm64 aarch64 aarch64-linux-gnu" "armhf arm arm-linux-gnueabihf" "s390x s390x s390x-linux-gnu")
# Data whose symbol check characters are the letter tokens H0, H1 and FC
# (values 100 to 102), for the command in every layout beside the example.
check_letters=(01923547700819915396580918394226937526525
               01442685046397786028126769401510790989673
               28832162431568943564049676717739052833198)

# Tests of the cross builds that are not run under qemu (the presets arm64,
# armhf and s390x leave them out of their test runs): each starts a program
# of the build through a program of the build machine (/bin/sh, cmake,
# python3), which cannot start or load code for another processor
# (qemu-user is not registered with the kernel's binfmt_misc): the Cli,
# CliBatch and TwoAccounts tests and the refusals test run the command
# through the shell, su or python3,
# the manual page test asks it for its help from cmake. The
# comparison below runs the command and the C host itself. The reader and
# peer tests do run: the readers and zint they start are programs of the
# build machine, given files the s390x library wrote.

for target in "${targets[@]}"; do
  read -r preset arch triplet <<<"$target"
  command -v "$triplet-g++" >/dev/null || skip "$triplet-g++ not found (Debian: g++-$triplet)"
  command -v "qemu-$arch" >/dev/null || skip "qemu-$arch not found (Debian: qemu-user)"
  [ -d "/usr/$triplet/lib" ] || skip "/usr/$triplet/lib not found (Debian: libc6-dev for $triplet)"
done
# The s390x preset builds GoogleTest from Debian's sources.
gtest_source=$(sed -n 's/^ *"QUVIN_GTEST_SOURCE": "\(.*\)",\{0,1\}$/\1/p' CMakePresets.json)
[ -f "$gtest_source/CMakeLists.txt" ] || skip "${gtest_source:-the GoogleTest sources} not found (Debian: googletest)"

step_started=$EPOCHREALTIME
# ---- The reference: the x86-64 build (the test preset's, in build/) ----
echo "== building for $(uname -m)"
preset_build test quvin quvin-cli quvin_dll_host
native=build

run="$work/run"
rm -rf "$run"
mkdir -p "$run/native/dll"
"$native/tests/quvin_dll_host" "$native/quvin.so" "$run/native/dll" >"$run/native/dll.txt"
run_commands() {
  local out=$1
  shift
  local layout name resolution fine_mode i
  for layout in "${LAYOUTS[@]}"; do
    read -r name resolution fine_mode <<<"$layout"
    "$@" "$EXAMPLE_DATA" "$out/cli-$name.bmp" --resolution "$resolution" --fine-mode "$fine_mode"
    for i in "${!check_letters[@]}"; do
      "$@" "${check_letters[$i]}" "$out/cli-$name-check-$i.bmp" \
          --resolution "$resolution" --fine-mode "$fine_mode"
    done
  done
}
run_commands "$run/native" "$native/quvin"

# ---- Each processor: build, then the same calls and commands under qemu ----
for target in "${targets[@]}"; do
  read -r preset arch triplet <<<"$target"
  build="build-$preset"
  started=$EPOCHREALTIME
  preset_build "$preset"
  echo "== $arch: built in $(seconds_since "$started") s;" \
       "$(readelf -h "$build/quvin.so" | awk -F': *' '/Machine:/ { m = $2 } /Data:/ { d = $2 } END { print m ", " d }')"

  qemu=("qemu-$arch" -L "/usr/$triplet")
  out="$run/$arch"
  mkdir -p "$out/dll"
  started=$EPOCHREALTIME
  "${qemu[@]}" "$build/tests/quvin_dll_host" "$build/quvin.so" "$out/dll" >"$out/dll.txt"
  run_commands "$out" "${qemu[@]}" "$build/quvin"
  echo "== $arch: calls and commands under qemu in $(seconds_since "$started") s"

  diff -u "$run/native/dll.txt" "$out/dll.txt"
  if ! diff -r "$run/native" "$out"; then
    # Where each file that differs first differs, and by how many bytes.
    for file in $(cd "$run/native" && find . -name '*.bmp' | sort); do
      if [ -f "$out/$file" ] && ! cmp -s "$run/native/$file" "$out/$file"; then
        echo "  ${file#./}: $(cmp -l "$run/native/$file" "$out/$file" 2>/dev/null |
                              awk 'NR == 1 { at = $1 - 1 } END { print NR " bytes differ, the first at offset " at }')"
      fi
    done
    fail "$arch does not write the files of $(uname -m)"
  fi
  echo "$arch under qemu: $(wc -l <"$out/dll.txt") calls with the results of $(uname -m);" \
       "$(find "$out" -name '*.bmp' | wc -l) files byte for byte equal"

  # The build's tests under qemu (ctest starts them through the toolchain
  # file's emulator): the C host, the export check and the fuzz corpus
  # replay everywhere, the GoogleTest suites on s390x.
  started=$EPOCHREALTIME
  ctest --preset "$preset"
  echo "== $arch: tests under qemu in $(seconds_since "$started") s"
done

echo "60-cross: $(seconds_since "$step_started") s in all"
