#!/usr/bin/env bash
# The whole test suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, any report fatal; then the command-line
# program rendering each layout under valgrind's memory checker.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build-sanitize
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j
export ASAN_OPTIONS=abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The Python example and the installed-tree consumers put the instrumented
# library into hosts built without the sanitizers, which cannot load it;
# the ordinary build runs them.
ctest --test-dir "$build" --output-on-failure --no-tests=error -E '^(example_python|install_.*_consumer)$'

# valgrind on an ordinary build of the command.
plain=build-valgrind
cmake -S . -B "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUVIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$plain" --target quvin-cli -j
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
data=95990913234012345678901234560112310012500
for args in "--resolution 300 --fine-mode 0" "--resolution 600 --fine-mode 1" "--resolution 600 --fine-mode 2"; do
  echo "+ valgrind quvin $data label.bmp $args"
  # shellcheck disable=SC2086
  valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect -q \
      "$plain/quvin" "$data" "$out/label.bmp" $args
done
echo "valgrind: no errors in any layout"
