#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole suite built with clang, warnings as errors: library, command,
# tests and hosts, then every test. A second compiler catches what g++ lets
# pass (clang's -Wstring-plus-int, for one) and shows nothing in the code
# leans on one compiler's behaviour.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

cmake --workflow --preset clang
