#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks of the checks: the build settings that CI relies on must be able to
# fail. Each is provoked on purpose, in a copy of the sources or a scratch
# build, and the step fails when the provoked fault goes unnoticed.
#  - A warning in the library's code stops a build with QUVIN_WERROR=ON.
#  - Asking for the tests without GoogleTest stops at configure, naming the
#    package, so that a test run cannot pass with the suite missing.
#  - quvin.so is linked with --no-undefined unless a sanitizer is asked for.
#  - The README's test command runs the workflow preset that .ci/run runs.
#  - shellcheck finds nothing at warning level in the shell scripts, and
#    does find a planted fault.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- A planted warning fails the build ----
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work" --one-top-level=src-copy
copy="$work/src-copy"
printf '\nnamespace { int plantedUnusedVariable() { int unused = 0; return 1; } }\n' \
    >>"$copy/src/interface/ean128.cpp"
cmake -S "$copy" -B "$work/werror" -DQUVIN_WERROR=ON -DQUVIN_BUILD_TESTS=OFF \
      -DQUVIN_BUILD_BENCH=OFF >/dev/null
if cmake --build "$work/werror" --target quvin_core -j2 >"$work/werror.log" 2>&1; then
  fail "a planted unused variable did not fail the build with QUVIN_WERROR=ON"
fi
grep -q -- '-Werror' "$work/werror.log" ||
  { cat "$work/werror.log"; fail "the build failed, but not on the planted warning"; }
echo "QUVIN_WERROR=ON: a planted warning fails the build"

# ---- Tests asked for without GoogleTest ----
if cmake -S . -B "$work/no-gtest" -DQUVIN_BUILD_TESTS=ON \
         -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/no-gtest.log" 2>&1; then
  fail "QUVIN_BUILD_TESTS=ON configured without GoogleTest"
fi
grep -q 'libgtest-dev' "$work/no-gtest.log" ||
  { cat "$work/no-gtest.log"; fail "the configure error does not name libgtest-dev"; }
echo "QUVIN_BUILD_TESTS=ON without GoogleTest: configure stops and names libgtest-dev"

# ---- --no-undefined, except in sanitizer builds ----
link_line() {
  cmake -S . -B "$work/$1" -DQUVIN_BUILD_TESTS=OFF -DQUVIN_BUILD_BENCH=OFF "${@:2}" >/dev/null
  # The Makefile generator keeps each target's link command in link.txt.
  cat "$work/$1/CMakeFiles/quvin.dir/link.txt"
}
link_line plain | grep -q -- '--no-undefined' || fail "quvin.so is linked without --no-undefined"
if link_line sanitized -DQUVIN_SANITIZE=address,undefined | grep -q -- '--no-undefined'; then
  fail "a sanitizer build of quvin.so still links with --no-undefined"
fi
echo "quvin.so: --no-undefined in a plain build, not in a sanitizer build"

# ---- The README's test command is the one CI runs ----
test_command=$(readme_command test)
[[ "$test_command" == *"&& $TEST_WORKFLOW" ]] ||
  fail "the README's test command does not end in '&& $TEST_WORKFLOW', which .ci/run runs: $test_command"
echo "the README's test command runs '$TEST_WORKFLOW', as .ci/run does"

# ---- shellcheck over every shell script of CI, the tests and the benchmarks ----
command -v shellcheck >/dev/null || skip "shellcheck not found (Debian: shellcheck)"
mapfile -t scripts < <(git ls-files '.ci/run' '.ci/install-packages' '.ci/*.sh' '*.sh')
shellcheck -x -S warning "${scripts[@]}"
# ...and it fails on a planted fault: an unquoted command substitution.
planted="$work/planted.sh"
{ cat .ci/steps/15-clang.sh; echo 'rm -rf $(dirname "$0")/x'; } >"$planted"
if shellcheck -x -S warning "$planted" >/dev/null 2>&1; then
  fail "shellcheck passed a script with an unquoted \$(...)"
fi
echo "shellcheck: ${#scripts[@]} scripts clean; a planted unquoted \$(...) is caught"
