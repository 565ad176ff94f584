#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmark, briefly, and the instruction count of one EAN128 call per
# layout. Fails when the benchmark does not build or run, or when a call
# takes more instructions than its limit; times are printed, never judged.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

cmake --workflow --preset bench
# A short run, to show the benchmark builds and runs; its times are rough
# (docs/maintainers.md, "Performance", says how to make a full run).
./build-bench/bench/quvin_bench --benchmark_min_time=0.05 --benchmark_repetitions=3
bash bench/callgrind_count.sh build-bench --check
