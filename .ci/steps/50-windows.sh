#!/usr/bin/env bash
# Windows: cross-builds quvin.dll for 64-bit and 32-bit Windows with MinGW-w64
# and checks each DLL's exports and imports. The 32-bit DLL is linked by a
# C host that declares EAN128 __stdcall (running it would take a 32-bit
# wine). Under wine the 64-bit DLL gets a fixed series of calls from
# tests/dll_host.c, and every result and every file written must equal what
# quvin.so gives the same program on Linux.
#
# Where the cross compilers are missing or wine does not start, the step says
# so and skips; under CI=true it fails instead.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=build-windows
data=95990913234012345678901234560112310012500

skip() {
  if [ "${CI:-}" = true ]; then
    echo "50-windows: $1" >&2
    exit 1
  fi
  echo "SKIPPED: $1"
  exit 0
}

seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

for triplet in x86_64-w64-mingw32 i686-w64-mingw32; do
  command -v "$triplet-g++" >/dev/null ||
    skip "$triplet-g++ not found (Debian: g++-mingw-w64-x86-64, g++-mingw-w64-i686)"
done

# ---- Builds: quvin.so with the host for Linux, quvin.dll for each Windows ----
echo "== building for Linux, 64-bit and 32-bit Windows"
cmake -S . -B "$work/linux" -DCMAKE_BUILD_TYPE=Release -DQUVIN_WERROR=ON >/dev/null
cmake --build "$work/linux" -j --target quvin quvin_dll_host >/dev/null
for arch in x86_64 i686; do
  cmake -S . -B "$work/$arch" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-$arch.cmake \
        -DCMAKE_BUILD_TYPE=Release -DQUVIN_WERROR=ON >/dev/null
  cmake --build "$work/$arch" -j >/dev/null
done

# ---- Export tables and imports ----
for arch in x86_64 i686; do
  objdump="$arch-w64-mingw32-objdump"
  dll="$work/$arch/quvin.dll"
  echo "== $dll"
  "$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p'
  "$objdump" -p "$dll" | grep 'DLL Name:'
  cmake -DLIBRARY="$dll" -DOBJDUMP="$objdump" -P cmake/CheckDllExports.cmake
  # The host linked against the import library (through the header's
  # declaration, __stdcall on 32-bit) loads the plain name EAN128.
  host="$work/$arch/tests/quvin_c_host.exe"
  imported=$("$objdump" -p "$host" |
             awk '/DLL Name:/ { in_quvin = ($3 == "quvin.dll"); next }
                  in_quvin && NF == 3 && $2 ~ /^[0-9]+$/ { print $3 }')
  if [ "$imported" != EAN128 ]; then
    echo "50-windows: $host imports '$imported' from quvin.dll, not EAN128" >&2
    exit 1
  fi
  echo "$host imports EAN128 from quvin.dll"
done

# ---- The 64-bit DLL under wine against quvin.so ----
wine=""
for candidate in wine /usr/lib/wine/wine64 wine64; do
  if command -v "$candidate" >/dev/null; then
    wine=$(command -v "$candidate")
    break
  fi
done
[ -n "$wine" ] || skip "wine not found (Debian: wine, wine64)"

run="$work/run"
rm -rf "$run"
mkdir -p "$run/linux" "$run/windows"
export WINEPREFIX="$PWD/$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

started=$EPOCHREALTIME
timeout 300 "$wine" cmd /c exit >/dev/null 2>&1 || skip "wine ($wine) does not start"
echo "== wine ready in $(seconds_since "$started") s ($wine, prefix $WINEPREFIX)"

"$work/linux/tests/quvin_dll_host" "$work/linux/quvin.so" "$run/linux" >"$run/linux.txt"
cp "$work/x86_64/quvin.dll" "$work/x86_64/quvin.exe" "$work/x86_64/tests/"*.exe "$run/"

started=$EPOCHREALTIME
(
  cd "$run"
  timeout 300 "$wine" quvin_dll_host.exe quvin.dll windows | tr -d '\r' >windows.txt
  # The same DLL through its import library, through the example that loads
  # it and through the quvin command.
  timeout 300 "$wine" quvin_c_host.exe c_host.bmp >/dev/null
  timeout 300 "$wine" quvin_example_load_library.exe quvin.dll load_library.bmp
  timeout 300 "$wine" quvin.exe "$data" cli.bmp --resolution 600 --fine-mode 1
)
echo "== wine run: $(seconds_since "$started") s"

diff -u "$run/linux.txt" "$run/windows.txt"
diff -r "$run/linux" "$run/windows"
cmp "$run/c_host.bmp" "$run/linux/standard.bmp"
cmp "$run/load_library.bmp" "$run/linux/standard.bmp"
cmp "$run/cli.bmp" "$run/linux/fine-reduced.bmp"
echo "quvin.dll under wine: $(wc -l <"$run/windows.txt") calls with the results of quvin.so;" \
     "$(ls "$run/windows" | wc -l) files byte for byte equal"

# The prefix's wine server ends a few seconds after its last program.
if command -v wineserver >/dev/null; then
  wineserver -w || true
fi
