#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows zips: cpack makes quvin-<version>-win64.zip and -win32.zip from
# MinGW-w64 builds. Each must hold exactly the expected files in one folder,
# its DLL and command of the right bitness, its text files with CR LF line
# ends, its quvin.bas the VBA README's declarations and routines, its
# quvin.lib an import library of its bitness, its bindings' Windows parts
# (quvin.pas, Quvin.cs, the PHP package under php/) the files of the
# checkout; and the quvin.exe of
# each, run under wine from the unpacked folder with its own quvin.dll, must
# write every layout byte for byte as the Linux command does.
#
# Where the cross compilers or wine are missing the step says so and skips;
# under CI=true it fails instead.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

work="build-windows-packages"
version=$(project_version)

for triplet in x86_64-w64-mingw32 i686-w64-mingw32; do
  command -v "$triplet-g++" >/dev/null ||
    skip "$triplet-g++ not found (Debian: g++-mingw-w64-x86-64, g++-mingw-w64-i686)"
done
command -v wine >/dev/null || skip "wine not found (Debian: wine, wine64, wine32:i386)"

rm -rf "$work"
mkdir -p "$work/linux-files"

# ---- What the Linux command writes ----
reference_labels "$work/linux-files"

# The bindings' Windows parts, each the checkout's file at this path in the zip.
declare -A binding_source=([quvin.pas]=bindings/pascal/quvin.pas [Quvin.cs]=bindings/dotnet/Quvin.cs
                           [php/composer.json]=bindings/php/composer.json
                           [php/README.md]=bindings/php/README.md)
for php in bindings/php/src/*.php; do
  binding_source[php/src/${php##*/}]=$php
done
mapfile -t bindings < <(printf '%s\n' "${!binding_source[@]}" | sort)

# The VBA README's declarations (bindings/vba/README.md): every Declare line of its vba blocks.
readme_declares=$(awk '/^```vba/ { vba = 1; next } /^```/ { vba = 0 } vba && /Declare /' bindings/vba/README.md)
[ "$(grep -c . <<<"$readme_declares")" -ge 2 ] || fail "bindings/vba/README.md shows no Declare lines"

wine_start "$PWD/$work/wineprefix"

for bits in 64 32; do
  case $bits in
    64) arch=x86_64 format=pei-x86-64 ;;
    32) arch=i686 format=pei-i386 ;;
  esac
  preset=$(windows_preset "$arch")
  build=build-$preset
  name=quvin-$version-win$bits
  echo "== $name.zip"
  rm -rf "$build/packages"
  cmake --workflow --preset "$preset" >/dev/null
  zip=$build/packages/$name.zip
  [ -f "$zip" ] || fail "cpack made no $zip"

  # ---- The file list ----
  listed=$(cmake -E tar tf "$zip" | sed 's:/$::' | sort)
  expected=$(printf "$name/%s\n" LICENSE.txt README.txt libquvin.dll.a quvin.bas quvin.def \
                                  quvin.dll quvin.exe quvin.h quvin.hpp quvin.lib \
                                  "${bindings[@]}" php php/src | sort)
  if [ "$listed" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$listed") || true
    fail "$name.zip does not hold the expected files (- expected, + in the zip)"
  fi
  echo "$(wc -l <<<"$listed") files: $(sed "s:^$name/::" <<<"$listed" | paste -sd " " -)"

  unpacked=$work/unpacked-$bits
  mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip")
  folder=$unpacked/$name

  # ---- The files themselves ----
  for binary in quvin.dll quvin.exe; do
    "$arch-w64-mingw32-objdump" -f "$folder/$binary" | grep -q "file format $format" ||
      fail "$name/$binary is not $format"
  done
  cmake -DLIBRARY="$folder/quvin.dll" -DOBJDUMP="$arch-w64-mingw32-objdump" \
        -P cmake/checks/dll_exports.cmake
  for text in quvin.bas README.txt LICENSE.txt; do
    if grep -q -v $'\r$' "$folder/$text"; then
      fail "$name/$text has lines without CR LF"
    fi
    if LC_ALL=C grep -q -P '[^\x00-\x7F]' "$folder/$text"; then
      fail "$name/$text has bytes outside ASCII"
    fi
  done
  for part in "${bindings[@]}"; do
    cmp "$folder/$part" "${binding_source[$part]}" || fail "$name/$part is not ${binding_source[$part]}"
  done
  bas=$(tr -d '\r' <"$folder/quvin.bas")
  head -1 <<<"$bas" | grep -qx 'Attribute VB_Name = "Quvin"' || fail "quvin.bas does not name its module"
  while IFS= read -r declare; do
    grep -qxF "$declare" <<<"$bas" || fail "quvin.bas lacks the VBA README's line: $declare"
  done <<<"$readme_declares"
  grep -q '^#If VBA7 Then$' <<<"$bas" && grep -q '^Public Declare PtrSafe Function EAN128 ' <<<"$bas" &&
    grep -q '^Public Declare Function EAN128 ' <<<"$bas" && grep -q '^Public Sub PrintLabel()$' <<<"$bas" &&
    grep -q '^Public Function QuvinMessage(ByVal code As Long) As String$' <<<"$bas" &&
    grep -q '^Public Sub WriteEan128(' <<<"$bas" ||
    fail "quvin.bas lacks a Declare form, QuvinMessage, WriteEan128 or its sample Sub"
  # The MSVC import library: for this bitness, the name an MSVC caller links
  # to (32-bit: the __stdcall _EAN128@20), imported as the DLL's plain EAN128
  # (32-bit: the name type "undecorate" drops the _ and the @20).
  case $bits in
    64) lib_format=coff-x86-64 lib_symbol=__imp_EAN128 name_type=name ;;
    32) lib_format=coff-i386 lib_symbol=__imp__EAN128@20 name_type=undecorate ;;
  esac
  command -v llvm-nm >/dev/null || skip "llvm-nm not found (Debian: llvm)"
  llvm-objdump -a "$folder/quvin.lib" | grep -q "file format $lib_format" ||
    fail "$name/quvin.lib is not $lib_format"
  llvm-nm "$folder/quvin.lib" | grep -qx "[0-9a-f]* T $lib_symbol" ||
    fail "$name/quvin.lib does not define $lib_symbol"
  llvm-readobj --coff-imports "$folder/quvin.lib" | grep -qx "Name type: $name_type" ||
    fail "$name/quvin.lib does not import EAN128 with the name type $name_type"
  grep -q "$name\|win$bits" "$folder/README.txt" || fail "README.txt does not name its own zip"

  # ---- quvin.exe under wine, against the Linux command ----
  mkdir -p "$folder/out"
  for layout in "${LAYOUTS[@]}"; do
    read -r file resolution fine_mode <<<"$layout"
    (cd "$folder" && timeout 300 wine quvin.exe "$EXAMPLE_DATA" "out\\$file.bmp" \
                                  --resolution "$resolution" --fine-mode "$fine_mode")
    cmp "$folder/out/$file.bmp" "$work/linux-files/$file.bmp" ||
      fail "$name: quvin.exe wrote $file.bmp unlike the Linux command"
  done
  echo "quvin.exe ($format) under wine: $(find "$folder/out" -type f | wc -l) files byte for byte the Linux command's"
done

# The prefix's wine server ends a few seconds after its last program.
wine_stop
