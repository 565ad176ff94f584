#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# any report fatal, built with g++ and with clang; the tests that call from
# many threads at once under ThreadSanitizer (clang); then the command-line
# program rendering each layout under valgrind's memory checker.
#
# g++ links the shared sanitizer run time into quvin.so; clang leaves it to
# the program, which is why QUVIN_SANITIZE links the library without
# --no-undefined. Either way the tests that load quvin.so with dlopen run
# against the instrumented library.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

# The presets asan and asan-clang set ASAN_OPTIONS and UBSAN_OPTIONS for
# their tests, and leave out the Python example and thread test and the
# installed-tree consumers: they put the instrumented library into hosts
# built without the sanitizers, which cannot load it; the ordinary build
# runs them.
echo "== g++, AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --workflow --preset asan

echo "== clang, AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --workflow --preset asan-clang

# ThreadSanitizer on the tests that call EAN128 from 2, 8 and 32 threads at
# once, the C host and the GoogleTest one: any report of a race ends the
# program with status 66 at once (the preset's TSAN_OPTIONS), and the test
# fails.
echo "== clang, ThreadSanitizer: calls from many threads"
cmake --workflow --preset tsan
[ "$(ctest --preset tsan -N | sed -n 's/^Total Tests: //p')" = 2 ] ||
  fail "the two thread tests are not both in the tsan preset's run"

# valgrind on an ordinary build of the command.
plain="build-valgrind"
cmake --workflow --preset valgrind >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for layout in "${LAYOUTS[@]}"; do
  read -r name resolution fine_mode <<<"$layout"
  echo "+ valgrind quvin $EXAMPLE_DATA $name.bmp --resolution $resolution --fine-mode $fine_mode"
  valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect -q \
      "$plain/quvin" "$EXAMPLE_DATA" "$out/$name.bmp" --resolution "$resolution" --fine-mode "$fine_mode"
done
echo "valgrind: no errors in any layout"
