# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by every CI step (. "$(dirname "$0")/../lib.sh"): the shared
# helpers and facts. Sourcing it also moves to the top of the checkout.
#
#   fail MESSAGE        print "STEP: MESSAGE" on stderr, exit 1
#   skip MESSAGE        a tool is missing: fail under CI=true, else print
#                       "SKIPPED: MESSAGE" and exit 0
#   seconds_since T     seconds from $EPOCHREALTIME value T to now, "12.3"
#   EXAMPLE_DATA        the sample data of the README and the tests
#   LAYOUTS             "NAME RESOLUTION FINE_MODE" for each layout
#   wine_start PREFIX   set up and start wine in PREFIX (skips without it)
#   wine_stop           wait for the prefix's wine server to end
#   preset_build NAME [TARGET...]
#                       configure the preset NAME of CMakePresets.json
#                       (quietly) and build it, or its TARGETs; it builds
#                       in build-NAME (build for the presets build and test)
#   windows_preset ARCH the MinGW preset for x86_64 or i686 (windows-x64,
#                       windows-x86)
#   reference_labels OUT
#                       build the Linux command (preset release) and write
#                       the example in each layout to OUT/NAME.bmp
#   project_version     MAJOR.MINOR.PATCH, as include/quvin.h states it
#   readme_command NAME the one-line command of the README's block marked
#                       <!-- command: NAME --> (build, test, deb)
#   TEST_WORKFLOW       the workflow preset the README's test command runs
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

QUVIN_STEP=$(basename "$0" .sh)

fail() {
  echo "$QUVIN_STEP: $*" >&2
  exit 1
}

skip() {
  if [ "${CI:-}" = true ]; then
    echo "$QUVIN_STEP: $*" >&2
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 0
}

seconds_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

# shellcheck disable=SC2034  # used by the steps that source this file
EXAMPLE_DATA=95990913234012345678901234560112310012500
# shellcheck disable=SC2034
LAYOUTS=("standard 300 0" "fine-reduced 600 1" "fine 600 2")

# shellcheck disable=SC2034
TEST_WORKFLOW="cmake --workflow --preset test"

preset_build() {
  local name=$1
  shift
  cmake --preset "$name" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build --preset "$name" --target "$@" >/dev/null
  else
    cmake --build --preset "$name" >/dev/null
  fi
}

windows_preset() {
  case $1 in
    x86_64) echo windows-x64 ;;
    i686) echo windows-x86 ;;
    *) fail "no Windows preset for $1" ;;
  esac
}

reference_labels() {
  local out=$1 layout name resolution fine_mode
  preset_build release quvin-cli
  mkdir -p "$out"
  for layout in "${LAYOUTS[@]}"; do
    read -r name resolution fine_mode <<<"$layout"
    build-release/quvin "$EXAMPLE_DATA" "$out/$name.bmp" --resolution "$resolution" --fine-mode "$fine_mode"
  done
}

project_version() {
  local version
  version=$(awk '$1 == "#define" && $2 ~ /^QUVIN_VERSION_(MAJOR|MINOR|PATCH)$/ { v[$2] = $3 }
                 END { if (length(v) == 3) print v["QUVIN_VERSION_MAJOR"] "." v["QUVIN_VERSION_MINOR"] "." v["QUVIN_VERSION_PATCH"] }' \
            include/quvin.h)
  [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "include/quvin.h states no version QUVIN_VERSION_MAJOR, _MINOR, _PATCH"
  echo "$version"
}

readme_command() {
  local command
  command=$(awk -v mark="<!-- command: $1 -->" '
    $0 == mark { marked = 1; next }
    marked && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }
    marked && !inside && NF { exit }' README.md)
  [ -n "$command" ] && [ "$(wc -l <<<"$command")" -eq 1 ] ||
    fail "README.md has no one-line command marked <!-- command: $1 -->"
  echo "$command"
}

# Debian's wine runs 64-bit programs with wine64 and 32-bit ones with the
# loader of wine32:i386, in one prefix.
wine_start() {
  command -v wine >/dev/null || skip "wine not found (Debian: wine, wine64)"
  [ -x /usr/lib/wine/wine ] ||
    skip "32-bit wine not found (Debian: wine32:i386, after dpkg --add-architecture i386)"
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local started=$EPOCHREALTIME
  # Making a new prefix now and then stops halfway ("could not load
  # kernel32.dll") and leaves a prefix that never starts: such a prefix is
  # made again, once, after showing what wine said.
  local said
  if ! said=$(timeout 300 wine cmd /c exit 2>&1); then
    echo "== wine did not start in a new prefix, making it again: $said" | tail -n 5
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    timeout 300 wine cmd /c exit >/dev/null 2>&1 || skip "wine does not start"
  fi
  echo "== wine ready in $(seconds_since "$started") s (prefix $WINEPREFIX)"
}

wine_stop() {
  if command -v wineserver >/dev/null; then
    wineserver -w || true
  fi
}
