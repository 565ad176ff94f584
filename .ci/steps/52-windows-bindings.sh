#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bindings on Windows, under wine, against the 64-bit and the 32-bit
# quvin.dll:
#   - C++: bindings/cpp/tests/binding_test.cpp built with MinGW-w64 (its
#     posix thread model, for std::thread) and linked with libquvin.dll.a;
#     quvin.hpp compiled with <windows.h> before and after it;
#   - Free Pascal: bindings/pascal/tests/unit_test.pas built for win64 and
#     win32 (tests/scripts/fpc_windows.sh), finding quvin.dll by its name,
#     with a QUVIN_LIBRARY that names no file and one that names the DLL of
#     the other bitness (the load error must say so);
#   - MSVC: tests/hosts/msvc_host.c compiled by clang in MSVC mode and linked by
#     lld-link against the build's quvin.lib (what the zips hold) and a
#     kernel32 import library made here, with no C library.
# Each program checks its own results (the C++ and Pascal programs also the
# image in memory and every refusal of tests/support/refusals.tsv) and writes
# the three layouts, which must equal the Linux command's files byte for byte.
#
# Where a compiler or wine is missing the step says so and skips; under
# CI=true it fails instead.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

work="build-windows-bindings"
for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null ||
    skip "$tool not found (Debian: g++-mingw-w64-x86-64, g++-mingw-w64-i686)"
done
command -v clang >/dev/null || skip "clang not found (Debian: clang)"
command -v lld-link >/dev/null || skip "lld-link not found (Debian: lld)"
command -v llvm-dlltool >/dev/null || skip "llvm-dlltool not found (Debian: llvm)"
command -v fpc >/dev/null || skip "fpc not found (Debian: fp-compiler)"

rm -rf "$work"
mkdir -p "$work/reference"

# ---- Builds ----
started=$EPOCHREALTIME
reference_labels "$work/reference"

for arch in x86_64 i686; do
  preset=$(windows_preset "$arch")
  build=build-$preset
  case $arch in
    x86_64) fpc_target=win64 msvc_target=x86_64-pc-windows-msvc machine=i386:x86-64
            kernel32=(GetStdHandle WriteFile GetLastError ExitProcess) ;;
    i686) fpc_target=win32 msvc_target=i686-pc-windows-msvc machine=i386
          kernel32=(GetStdHandle@4 WriteFile@20 GetLastError@0 ExitProcess@4) ;;
  esac
  preset_build "$preset"
  [ -f "$build/packaging/quvin.lib" ] || fail "$build made no quvin.lib"
  run=$work/run-$arch
  mkdir -p "$run"
  cp "$build/quvin.dll" "$run/"

  # quvin.hpp declares GetLastError itself: it must agree with <windows.h>,
  # included before it or after it.
  for order in 'windows.h quvin.hpp' 'quvin.hpp windows.h'; do
    read -r first second <<<"$order"
    printf '#include <%s>\n#include <%s>\nint f() { return (int)GetLastError(); }\n' "$first" "$second" |
      "$arch-w64-mingw32-g++-posix" -std=c++17 -Wall -Wextra -Werror -fsyntax-only -Iinclude -x c++ - ||
      fail "$arch: quvin.hpp and <windows.h> do not compile together ($first first)"
  done

  # -static: the C++ run time inside; libquvin.dll.a named as a file, since
  # -static would look for a static libquvin.a.
  "$arch-w64-mingw32-g++-posix" -std=c++17 -O2 -Wall -Wextra -Werror -static -Iinclude -Itests \
    -o "$run/binding_test.exe" bindings/cpp/tests/binding_test.cpp "$build/libquvin.dll.a"

  bash tests/scripts/fpc_windows.sh "$fpc_target" bindings/pascal/tests/unit_test.pas \
    "$work/fpc-$fpc_target" -Fubindings/pascal >"$work/fpc-$fpc_target.log" 2>&1 ||
    { cat "$work/fpc-$fpc_target.log" >&2; fail "Free Pascal could not build unit_test for $fpc_target"; }
  cp "$work/fpc-$fpc_target/unit_test.exe" "$run/"

  # No C library: kernel32's four calls from an import library of their own
  # (their plain names, as kernel32.dll exports them: -k).
  msvc=$work/msvc-$arch
  mkdir -p "$msvc"
  printf 'LIBRARY kernel32.dll\nEXPORTS\n' >"$msvc/kernel32.def"
  printf '    %s\n' "${kernel32[@]}" >>"$msvc/kernel32.def"
  llvm-dlltool -m "$machine" -k -d "$msvc/kernel32.def" -l "$msvc/kernel32.lib"
  clang --target="$msvc_target" -ffreestanding -fno-stack-protector -O2 -Wall -Wextra -Werror \
        -Iinclude -Itests -c tests/hosts/msvc_host.c -o "$msvc/msvc_host.obj"
  lld-link /nologo /entry:start /subsystem:console /nodefaultlib "/out:$run/msvc_host.exe" \
           "$msvc/msvc_host.obj" "$build/packaging/quvin.lib" "$msvc/kernel32.lib"
done
echo "== built in $(seconds_since "$started") s"

# same_layouts DIR WHAT: DIR holds each layout as the Linux command wrote it.
same_layouts() {
  for layout in "${LAYOUTS[@]}"; do
    read -r name _ <<<"$layout"
    cmp "$1/$name.bmp" "$work/reference/$name.bmp" ||
      fail "$2 wrote $name.bmp unlike the Linux command"
  done
}

# in_wine ARCH NAME PROGRAM ARGS...: runs PROGRAM ARGS... in $work/run-ARCH,
# its output in NAME.log; fails with the log when it exits other than 0.
in_wine() {
  local arch=$1 name=$2
  shift 2
  (cd "$work/run-$arch" && timeout 300 wine "$@" >"$name.log" 2>&1) ||
    { tr -d '\r' <"$work/run-$arch/$name.log" | head -40 >&2; fail "$arch: $* failed"; }
  tr -d '\r' <"$work/run-$arch/$name.log"
}

# ---- Under wine ----
wine_start "$PWD/$work/wineprefix"
for arch in x86_64 i686; do
  run=$work/run-$arch
  echo "== $arch quvin.dll"
  mkdir "$run/cpp" "$run/pascal" "$run/msvc"
  cp tests/support/refusals.tsv "$run/"
  in_wine "$arch" cpp binding_test.exe cpp refusals.tsv
  same_layouts "$run/cpp" "$arch: the C++ binding"
  (unset QUVIN_LIBRARY; in_wine "$arch" pascal unit_test.exe pascal refusals.tsv)
  same_layouts "$run/pascal" "$arch: the Pascal unit"
  QUVIN_LIBRARY=no-such-quvin.dll in_wine "$arch" pascal-bad-library unit_test.exe load-error \
                                          "no-such-quvin.dll is not where the system's loader looks"
  # The DLL of the other bitness: the unit reads the reason from its PE header.
  case $arch in
    x86_64) other=i686 built=x86 this=x86-64 ;;
    i686) other=x86_64 built=x86-64 this=x86 ;;
  esac
  mkdir -p "$run/other"
  cp "build-$(windows_preset "$other")/quvin.dll" "$run/other/"
  QUVIN_LIBRARY='other\quvin.dll' in_wine "$arch" pascal-other-bitness unit_test.exe load-error \
    "other\quvin.dll is built for $built; this process is $this"
  (cd "$run/msvc" && timeout 300 wine ../msvc_host.exe >../msvc.log 2>&1) ||
    { tr -d '\r' <"$run/msvc.log" >&2; fail "$arch: msvc_host.exe failed"; }
  tr -d '\r' <"$run/msvc.log"
  same_layouts "$run/msvc" "$arch: the program linked by lld-link with quvin.lib"
  echo "== $arch: the C++ binding, the Pascal unit and the lld-link program: their results and" \
       "the Linux command's files"
done
wine_stop
