#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# fpc_win32.sh SOURCE OUTDIR: builds the Pascal program SOURCE as a 32-bit
# Windows program OUTDIR/<name>.exe with Free Pascal, from Debian's packages
# alone. Debian ships Free Pascal for Linux only; its fpc-source package holds
# the sources that the rest is made from, once, in OUTDIR:
#   - ppc386, the compiler for 32-bit x86, built by the installed ppcx64
#     (about 10 s; the Makefile comes from fpcmake, the message file from
#     the installed compiler, as fpc-source lacks both);
#   - the four run-time units a program needs on win32: system, objpas
#     (Delphi mode), sysinitpas and fpintres.
# Free Pascal assembles and links win32 programs itself: no MinGW is needed.
# Debian: fp-compiler, fp-utils, fpc-source.
set -euo pipefail

source=$(realpath "$1")
out=$(realpath -m "$2")

version=$(fpc -iV)
fpcsrc=/usr/share/fpcsrc/$version
messages="$(dirname "$(readlink -f "$(command -v ppcx64)")")/msg/errore.msg"
for needed in "$fpcsrc/compiler/pp.pas" "$fpcsrc/rtl/win32/system.pp" "$messages"; do
  if [ ! -e "$needed" ]; then
    echo "fpc_win32: $needed not found (Debian: fpc-source-$version, fp-compiler-$version)" >&2
    exit 1
  fi
done
command -v fpcmake >/dev/null || { echo "fpc_win32: fpcmake not found (Debian: fp-utils)" >&2; exit 1; }

mkdir -p "$out"
ppc386="$out/compiler/ppc386"
if [ ! -x "$ppc386" ]; then
  rm -rf "$out/compiler"
  cp -r "$fpcsrc/compiler" "$out/compiler"
  mkdir -p "$out/compiler/msg"
  cp "$messages" "$out/compiler/msg/"
  (cd "$out/compiler" && fpcmake -q -Tlinux && make compiler PPC_TARGET=i386) \
    >"$out/compiler.log" 2>&1 || { tail -20 "$out/compiler.log" >&2; exit 1; }
fi

units="$out/units"
if [ ! -e "$units/fpintres.ppu" ]; then
  rm -rf "$units"
  mkdir -p "$units"
  rtl="$fpcsrc/rtl"
  rtl_flags=(-Twin32 -Pi386 -n -Sg -Fi"$rtl/inc" -Fi"$rtl/i386" -Fi"$rtl/win32" -Fi"$rtl/win"
             -Fi"$rtl/x86" -Fi"$rtl/objpas" -Fu"$units" -FU"$units")
  compile_unit() {
    (cd "$units" && "$ppc386" "${rtl_flags[@]}" "$@") >>"$out/rtl.log" 2>&1 ||
      { tail -20 "$out/rtl.log" >&2; exit 1; }
  }
  compile_unit -Us "$rtl/win32/system.pp"
  compile_unit "$rtl/objpas/objpas.pp"
  compile_unit "$rtl/win32/sysinitpas.pp"
  compile_unit "$rtl/inc/fpintres.pp"
fi

# -Sew: warnings are errors.
"$ppc386" -Twin32 -Pi386 -n -Sew -Fu"$units" -FU"$out" -FE"$out" "$source"
