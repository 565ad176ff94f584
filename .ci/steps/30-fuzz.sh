#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, and fuzzes EAN128 for a
# bounded time, starting from the saved corpus. Fails whenever the fuzzer
# exits non-zero (a crash, a sanitizer report, a leak, a timeout or a broken
# invariant): it then prints the end of the fuzzer's log and each input the
# fuzzer saved, in hex, and names the folder under build-fuzz/ that keeps
# them.
#   FUZZ_SECONDS   time to fuzz (default 60)
#   FUZZ_TARGET    the program to build and run (default quvin_fuzz;
#                  quvin_fuzz_planted carries a planted fault, for
#                  31-fuzz-self-check.sh)
#   FUZZ_FINDINGS  the folder for the fuzzer's log and saved inputs
#                  (default build-fuzz/findings/TARGET-DATE-TIME)
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

seconds=${FUZZ_SECONDS:-60}
target=${FUZZ_TARGET:-quvin_fuzz}
build="build-fuzz"
findings=${FUZZ_FINDINGS:-$build/findings/$target-$(date +%Y%m%d-%H%M%S)}
# The fuzz preset builds in build-fuzz.
preset_build fuzz "$target"

# The fuzzer adds what it finds to a scratch copy of the corpus; the saved
# corpus stays as it is. Inputs that fail go to the findings folder, which
# outlives the run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work/"
mkdir -p "$findings"
log="$findings/fuzz.log"
status=0
"$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$findings/" "$work" >"$log" 2>&1 || status=$?
sed -n -E '/^(INFO: Loaded|#[0-9]+[[:space:]]+(INITED|DONE)|stat::|Done)/p' "$log"

if [ "$status" -eq 0 ]; then
  rm -f "$log"
  [ -n "$(ls -A "$findings")" ] || rmdir "$findings"
  exit 0
fi

echo "---- the last 40 lines of the fuzzer's log ($log)"
tail -n 40 "$log"
mapfile -t kept < <(find "$findings" -maxdepth 1 -type f \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
for input in "${kept[@]}"; do
  echo "---- $input ($(stat -c %s "$input") bytes)"
  od -A x -t x1z -v "$input"
done
if [ ${#kept[@]} -eq 0 ]; then
  echo "fuzzer failed with status $status and saved no input; its log: $log"
else
  echo "fuzzer failed with status $status; input kept: ${kept[*]}"
  echo "replay one with: $build/fuzz/$target FILE"
fi
exit 1
