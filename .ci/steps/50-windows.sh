#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Windows: cross-builds quvin.dll for 64-bit and 32-bit Windows with MinGW-w64
# and checks each DLL's exports and imports. Under wine (64-bit and 32-bit)
# each DLL gets the fixed series of calls of tests/hosts/dll_host.c twice, loaded
# with LoadLibrary/GetProcAddress and linked through its import library, and
# every result and every file written must equal what quvin.so gives the same
# program on Linux. The C host, the example that loads the DLL and quvin.exe
# run against each DLL too, and tests/hosts/thread_host.c calls each DLL from
# 2, 8 and 32 threads at once (CreateThread).
#
# On 32-bit Windows EAN128 is __stdcall. dll_host checks there that the stack
# pointer is the same after each call as before, and after a loop of 100,000
# calls; a stand-in DLL built cdecl must fail that check. The Pascal example,
# with its Delphi declaration as written, is built for win32 with Free Pascal
# (tests/scripts/fpc_win32.sh) and makes the same series against the 32-bit
# DLL.
#
# Where the cross compilers, Free Pascal's sources or 32-bit wine are
# missing, or wine does not start, the step says so and skips; under CI=true
# it fails instead.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

work="build-windows"

for triplet in x86_64-w64-mingw32 i686-w64-mingw32; do
  command -v "$triplet-g++" >/dev/null ||
    skip "$triplet-g++ not found (Debian: g++-mingw-w64-x86-64, g++-mingw-w64-i686)"
done

# ---- Builds: quvin.so with the host for Linux, quvin.dll for each Windows ----
# The Linux build is the test preset's (build/), which .ci/run has built
# already; each Windows build is its preset's (build-windows-x64, -x86).
echo "== building for Linux, 64-bit and 32-bit Windows"
started=$EPOCHREALTIME
linux=build
preset_build test quvin quvin_dll_host
declare -A windows_build
for arch in x86_64 i686; do
  preset=$(windows_preset "$arch")
  preset_build "$preset"
  windows_build[$arch]=build-$preset
done
echo "== built in $(seconds_since "$started") s"

# ---- Export tables and imports ----
for arch in x86_64 i686; do
  objdump="$arch-w64-mingw32-objdump"
  dll="${windows_build[$arch]}/quvin.dll"
  echo "== $dll"
  "$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p'
  "$objdump" -p "$dll" | grep 'DLL Name:'
  cmake -DLIBRARY="$dll" -DOBJDUMP="$objdump" -P cmake/checks/dll_exports.cmake
  # The hosts linked against the import library (through the header's
  # declaration, __stdcall on 32-bit) load the plain name EAN128.
  for host in quvin_c_host quvin_dll_host_linked; do
    exe="${windows_build[$arch]}/tests/$host.exe"
    imported=$("$objdump" -p "$exe" |
               awk '/DLL Name:/ { in_quvin = ($3 == "quvin.dll"); next }
                    in_quvin && NF == 3 && $2 ~ /^[0-9]+$/ { print $3 }')
    [ "$imported" = EAN128 ] || fail "$exe imports '$imported' from quvin.dll, not EAN128"
    echo "$exe imports EAN128 from quvin.dll"
  done
done

# ---- Free Pascal's win32 program ----
command -v fpc >/dev/null || skip "fpc not found (Debian: fp-compiler)"
started=$EPOCHREALTIME
bash tests/scripts/fpc_win32.sh tests/hosts/pascal/call_series.pas "$work/fpc-win32" >/dev/null ||
  skip "Free Pascal could not build the win32 program (Debian: fp-compiler, fp-utils, fpc-source)"
echo "== Free Pascal win32 program built in $(seconds_since "$started") s"

# ---- Under wine, against quvin.so ----
run="$work/run"
rm -rf "$run"
mkdir -p "$run/linux"
wine_start "$PWD/$work/wineprefix"

"$linux/tests/quvin_dll_host" "$linux/quvin.so" "$run/linux" >"$run/linux.txt"
# The series of the host examples: the C host's without the rows of data
# bytes above 0x7F, which text strings in most host languages cannot carry
# (tests/scripts/host_series.cmake says why).
bytes_only='high-bytes|high-bytes-fine|bad-data-high-byte'
grep -v -E "^($bytes_only): " "$run/linux.txt" >"$run/hosts.txt"
cp -r "$run/linux" "$run/hosts"
rm -f "$run/hosts/high-bytes.bmp" "$run/hosts/high-bytes-fine.bmp"

# [REFERENCE=hosts] run_series ARCH NAME PROGRAM ARGS...: runs PROGRAM
# ARGS... NAME in $run/ARCH, output in NAME.txt and NAME.err, and compares
# the lines and the files NAME/ with quvin.so's (with the host examples'
# series when REFERENCE=hosts).
run_series() {
  local arch=$1 name=$2 reference=${REFERENCE:-linux}
  shift 2
  mkdir "$run/$arch/$name"
  (cd "$run/$arch" && timeout 300 wine "$@" "$name" 2>"$name.err" | tr -d '\r' >"$name.txt") ||
    { cat "$run/$arch/$name.err" >&2; fail "$arch: $* $name failed"; }
  diff -u "$run/$reference.txt" "$run/$arch/$name.txt"
  diff -r "$run/$reference" "$run/$arch/$name"
}

for arch in x86_64 i686; do
  dir="$run/$arch"
  mkdir -p "$dir"
  cp "${windows_build[$arch]}/quvin.dll" "${windows_build[$arch]}/quvin.exe" "${windows_build[$arch]}/tests/"*.exe "$dir/"
  started=$EPOCHREALTIME
  run_series "$arch" loaded quvin_dll_host.exe quvin.dll
  run_series "$arch" linked quvin_dll_host_linked.exe
  (
    cd "$dir"
    # The same DLL through the C host linked with it, through the example that
    # loads it and through the quvin command.
    timeout 300 wine quvin_c_host.exe c_host.bmp >/dev/null
    timeout 300 wine quvin_example_load_library.exe quvin.dll load_library.bmp
    timeout 300 wine quvin.exe "$EXAMPLE_DATA" cli.bmp --resolution 600 --fine-mode 1
  )
  cmp "$dir/c_host.bmp" "$run/linux/standard.bmp"
  cmp "$dir/load_library.bmp" "$run/linux/standard.bmp"
  cmp "$dir/cli.bmp" "$run/linux/fine-reduced.bmp"
  # Calls from 2, 8 and 32 threads at once (CreateThread), each file the one
  # a single thread writes; thread_host exits 1 when any call was wrong.
  mkdir "$dir/threads"
  (cd "$dir" && timeout 300 wine quvin_thread_host.exe quvin.dll threads 2>threads.err |
     tr -d '\r' >threads.txt) ||
    { cat "$dir/threads.err" >&2; fail "$arch: calls from several threads at once went wrong"; }
  [ "$(grep -c ', 0 wrong$' "$dir/threads.txt")" = 3 ] ||
    fail "$arch: thread_host did not report its three runs: $(cat "$dir/threads.txt")"
  sed 's/^/    /' "$dir/threads.txt"
  echo "== $arch quvin.dll under wine: $(wc -l <"$dir/loaded.txt") calls loaded and linked with" \
       "the results of quvin.so, $(ls "$dir/loaded" | wc -l) files byte for byte equal;" \
       "the C host, the loading example and quvin.exe too ($(seconds_since "$started") s)"
done

# ---- 32-bit: the calling convention ----
i686="$run/i686"
for name in loaded linked; do
  grep -q "stack pointer unchanged over each call and over 100000 calls" "$i686/$name.err" ||
    fail "i686 $name: dll_host did not report its stack check: $(cat "$i686/$name.err")"
done
echo "== i686: stack pointer unchanged over each call and over 100,000 calls, loaded and linked"
cp "${windows_build[i686]}/tests/cdecl_standin.dll" "$i686/"
mkdir "$i686/standin"
status=0
(cd "$i686" && timeout 300 wine quvin_dll_host.exe cdecl_standin.dll standin \
   >standin.txt 2>standin.err) || status=$?
# 1 is dll_host's own verdict; a crash under wine gives another status.
[ "$status" -eq 1 ] || fail "dll_host with the cdecl stand-in exited $status, not 1"
for expected in "stack pointer moved by 20 bytes over the call standard" \
                "stack pointer moved in a loop of calls, at call 1 of 100000"; do
  grep -q "$expected" "$i686/standin.err" ||
    fail "the stack check missed the cdecl stand-in ('$expected' not reported)"
done
echo "== i686: the stack check reports the cdecl stand-in DLL:"
sed -n '1p;$p' "$i686/standin.err"

# ---- 32-bit: Free Pascal's program with the Delphi declaration ----
cp "$work/fpc-win32/call_series.exe" "$i686/"
started=$EPOCHREALTIME
REFERENCE=hosts run_series i686 pascal call_series.exe
echo "== i686: the Free Pascal win32 program: the results and files of quvin.so" \
     "($(seconds_since "$started") s)"

# The prefix's wine server ends a few seconds after its last program.
wine_stop
