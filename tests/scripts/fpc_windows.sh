#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# fpc_windows.sh TARGET SOURCE OUTDIR [OPTION...]: builds the Pascal program
# SOURCE as a Windows program OUTDIR/<name>.exe with Free Pascal, from
# Debian's packages alone; TARGET is win32 (32-bit x86) or win64 (x86-64),
# each OPTION is given to the compiler (-Fu<folder> for a unit's folder).
# Debian ships Free Pascal for Linux only; its fpc-source package holds the
# sources that the rest is made from, once, in OUTDIR:
#   - win32: ppc386, the compiler for 32-bit x86, built by the installed
#     ppcx64 (about 10 s; the Makefile comes from fpcmake, the message file
#     from the installed compiler, as fpc-source lacks both); win64: the
#     installed ppcx64 itself;
#   - the run-time library of the target: system, objpas (Delphi mode) and
#     the units of its buildrtl (sysutils, classes, windows, dynlibs and the
#     rest), made as its Makefile makes them.
# Free Pascal assembles and links Windows programs itself: no MinGW is
# needed. Debian: fp-compiler, fp-utils, fpc-source.
set -euo pipefail

target=$1
source=$(realpath "$2")
out=$(realpath -m "$3")
shift 3

version=$(fpc -iV)
fpcsrc=/usr/share/fpcsrc/$version
messages="$(dirname "$(readlink -f "$(command -v ppcx64)")")/msg/errore.msg"
case $target in
  win32) cpu=i386 ;;
  win64) cpu=x86_64 ;;
  *) echo "fpc_windows: TARGET is win32 or win64, not '$target'" >&2; exit 2 ;;
esac
for needed in "$fpcsrc/compiler/pp.pas" "$fpcsrc/rtl/$target/system.pp" "$messages"; do
  if [ ! -e "$needed" ]; then
    echo "fpc_windows: $needed not found (Debian: fpc-source-$version, fp-compiler-$version)" >&2
    exit 1
  fi
done

mkdir -p "$out"
if [ "$target" = win64 ]; then
  compiler=$(command -v ppcx64)
else
  command -v fpcmake >/dev/null || { echo "fpc_windows: fpcmake not found (Debian: fp-utils)" >&2; exit 1; }
  compiler="$out/compiler/ppc386"
  if [ ! -x "$compiler" ]; then
    rm -rf "$out/compiler"
    cp -r "$fpcsrc/compiler" "$out/compiler"
    mkdir -p "$out/compiler/msg"
    cp "$messages" "$out/compiler/msg/"
    (cd "$out/compiler" && fpcmake -q -Tlinux && make compiler PPC_TARGET=i386) \
      >"$out/compiler.log" 2>&1 || { tail -20 "$out/compiler.log" >&2; exit 1; }
  fi
fi

units="$out/units"
if [ ! -e "$units/buildrtl.ppu" ]; then
  rm -rf "$units"
  mkdir -p "$units"
  rtl="$fpcsrc/rtl"
  rtl_flags=(-T"$target" -P"$cpu" -n -Fi"$rtl/inc" -Fi"$rtl/$cpu" -Fi"$rtl/$target" -Fi"$rtl/win"
             -Fi"$rtl/x86" -Fi"$rtl/objpas" -Fu"$units" -FU"$units")
  compile_unit() {
    (cd "$units" && "$compiler" "${rtl_flags[@]}" "$@") >>"$out/rtl.log" 2>&1 ||
      { tail -20 "$out/rtl.log" >&2; exit 1; }
  }
  compile_unit -Us -Sg "$rtl/$target/system.pp"
  compile_unit "$rtl/objpas/objpas.pp"
  compile_unit -Fi"$rtl/objpas/sysutils" -Fi"$rtl/objpas/classes" -Fu"$rtl/$cpu" -Fu"$rtl/win/wininc" \
               -Fi"$rtl/win/wininc" -Fu"$rtl/win" -Fu"$rtl/inc" -Fu"$rtl/objpas" -Fu"$rtl/$target" \
               "$rtl/$target/buildrtl.pp"
fi

# -Sew: warnings are errors.
"$compiler" -T"$target" -P"$cpu" -n -Sew -Fu"$units" -FU"$out" -FE"$out" "$@" "$source"
