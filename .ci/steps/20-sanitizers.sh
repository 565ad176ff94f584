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

export ASAN_OPTIONS=abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The Python example and thread test and the installed-tree consumers put the instrumented
# library into hosts built without the sanitizers, which cannot load it;
# the ordinary build runs them.
uninstrumented_hosts='example_python|python_threads|install_.*_consumer'

sanitized_suite() {
  local build=$1 c=$2 cxx=$3 exclude=$4
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER="$c" -DCMAKE_CXX_COMPILER="$cxx" \
        -DQUVIN_SANITIZE=address,undefined -DQUVIN_WERROR=ON -DQUVIN_BUILD_TESTS=ON \
        -DQUVIN_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j
  ctest --test-dir "$build" --output-on-failure --no-tests=error -E "^($exclude)\$"
}

echo "== g++, AddressSanitizer and UndefinedBehaviorSanitizer"
sanitized_suite build-sanitize gcc g++ "$uninstrumented_hosts"

echo "== clang, AddressSanitizer and UndefinedBehaviorSanitizer"
sanitized_suite build-sanitize-clang clang clang++ "$uninstrumented_hosts"

# ThreadSanitizer on the tests that call EAN128 from 2, 8 and 32 threads at
# once, the C host and the GoogleTest one: any report of a race ends the
# program with status 66 at once, and the test fails.
echo "== clang, ThreadSanitizer: calls from many threads"
tsan="build-sanitize-thread"
cmake -S . -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DQUVIN_SANITIZE=thread -DQUVIN_WERROR=ON -DQUVIN_BUILD_TESTS=ON -DQUVIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan" -j --target quvin quvin_thread_host quvin_tests
TSAN_OPTIONS=halt_on_error=1:exitcode=66 \
  ctest --test-dir "$tsan" --output-on-failure --no-tests=error \
        -R '^(thread_host|Ean128\.CallsFromManyThreadsAtOnce.*)$'
[ "$(ctest --test-dir "$tsan" -N -R '^(thread_host|Ean128\.CallsFromManyThreadsAtOnce.*)$' |
     sed -n 's/^Total Tests: //p')" = 2 ] || fail "the two thread tests are not both in the build"

# valgrind on an ordinary build of the command.
plain="build-valgrind"
cmake -S . -B "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUVIN_WERROR=ON \
      -DQUVIN_BUILD_TESTS=OFF -DQUVIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$plain" --target quvin-cli -j
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for layout in "${LAYOUTS[@]}"; do
  read -r name resolution fine_mode <<<"$layout"
  echo "+ valgrind quvin $EXAMPLE_DATA $name.bmp --resolution $resolution --fine-mode $fine_mode"
  valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect -q \
      "$plain/quvin" "$EXAMPLE_DATA" "$out/$name.bmp" --resolution "$resolution" --fine-mode "$fine_mode"
done
echo "valgrind: no errors in any layout"
