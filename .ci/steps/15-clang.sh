#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole suite built with clang, warnings as errors: library, command,
# tests and hosts, then every test. A second compiler catches what g++ lets
# pass (clang's -Wstring-plus-int, for one) and shows nothing in the code
# leans on one compiler's behaviour.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

build="build-clang"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Release -DQUVIN_WERROR=ON -DQUVIN_BUILD_TESTS=ON \
      -DQUVIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j
ctest --test-dir "$build" --output-on-failure --no-tests=error
