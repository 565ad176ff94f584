#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions of one whole EAN128 call, the C library's file calls included,
# per layout, counted by callgrind: the driver calls EAN128 once to warm up
# and once more inside measuredCall, the only function callgrind collects in.
#
#   bench/callgrind_count.sh [BUILD_DIR] [--check]
#
# BUILD_DIR defaults to build. With --check, exits 1 when a layout's count
# is above its limit (6,500 standard, 9,000 fine), a guard against
# regressions rather than a target. Needs valgrind.
set -euo pipefail

build=build
check=false
for arg in "$@"; do
  case "$arg" in
    --check) check=true ;;
    *) build=$arg ;;
  esac
done

driver="$build/bench/quvin_callgrind_driver"
library="$build/quvin.so"
for f in "$driver" "$library"; do
  [ -e "$f" ] || { echo "callgrind_count: $f not found; build first" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "callgrind_count: valgrind not installed" >&2; exit 2; }

if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; else base=${TMPDIR:-/tmp}; fi
dir=$(mktemp -d "$base/quvin-callgrind-XXXXXX")
trap 'rm -rf "$dir"' EXIT

status=0
printf '%-14s %10s %8s\n' layout instructions limit
#          name          resolution fineMode limit
for row in "standard     300 0 6500" \
            "fine_reduced 600 1 9000" \
            "fine         600 2 9000"; do
  read -r name resolution fineMode limit <<<"$row"
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect=measuredCall \
    --callgrind-out-file="$dir/callgrind.out" \
    "$driver" "$library" "$dir/$name.bmp" "$resolution" "$fineMode" 2>"$dir/valgrind.log" ||
    { cat "$dir/valgrind.log" >&2; exit 1; }
  count=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$dir/valgrind.log")
  [ -n "$count" ] || { cat "$dir/valgrind.log" >&2; exit 1; }
  printf '%-14s %10s %8s\n' "$name" "$count" "$limit"
  if [ "$count" -gt "$limit" ]; then
    status=1
  fi
done

if $check && [ $status -ne 0 ]; then
  echo "callgrind_count: a call takes more instructions than its limit" >&2
  exit 1
fi
