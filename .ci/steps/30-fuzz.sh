#!/usr/bin/env bash
# Builds the libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes EAN128 for a bounded time, starting
# from the saved corpus. Fails on any crash, sanitizer report or broken
# invariant. FUZZ_SECONDS overrides the time (default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
flags="-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
      -DQUVIN_BUILD_FUZZER=ON -DQUVIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quvin_fuzz -j

# The fuzzer adds what it finds to a scratch copy; the saved corpus stays as it is.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work/"
"$build/fuzz/quvin_fuzz" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$work/" "$work" 2>&1 | tee "$work/log" | grep -E '^(INFO: Loaded|#[0-9]+[[:space:]]+(INITED|DONE)|stat::|Done)' || true
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  cat "$work/log" | tail -40
  echo "fuzzer failed with status $status"
  exit 1
fi
