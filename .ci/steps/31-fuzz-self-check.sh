#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Shows that the fuzz step can fail: runs 30-fuzz.sh on quvin_fuzz_planted,
# the fuzz target with a fault planted in its check of the bars (fine layout
# with bar reduction, which the saved corpus reaches at once), and expects
# the step to fail, to name the input it kept, and the kept input to
# reproduce the fault in that program and pass in the real one.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"

build="build-fuzz"
findings=$build/findings/self-check
output=$(mktemp)
trap 'rm -f "$output"' EXIT
rm -rf "$findings"

status=0
FUZZ_TARGET=quvin_fuzz_planted FUZZ_SECONDS=${FUZZ_SELF_CHECK_SECONDS:-5} FUZZ_FINDINGS="$findings" \
    bash .ci/steps/30-fuzz.sh 2>&1 | tee "$output" | sed 's/^/    /' || status=$?
[ "$status" -ne 0 ] || fail "the fuzz step passed although the fuzz target breaks an invariant"

mapfile -t kept < <(find "$findings" -maxdepth 1 -type f -name 'crash-*' | sort)
[ ${#kept[@]} -gt 0 ] || fail "no crash-* input kept in $findings"
grep -q '^fuzzer failed with status' "$output" || fail "the step's failure message is missing"
grep -q "invariant broken: the bars do not read as a GS1-128 symbol" "$findings/fuzz.log" ||
  fail "the fuzzer failed, but not on the planted fault; see $findings/fuzz.log"
for input in "${kept[@]}"; do
  grep -F "input kept: " "$output" | grep -qF "$input" || fail "the failure message does not name $input"
  grep -qF -- "---- $input (" "$output" || fail "$input was not printed"
  if "$build/fuzz/quvin_fuzz_planted" "$input" >/dev/null 2>&1; then
    fail "$input does not reproduce the fault"
  fi
done

# The fault is the planted one: the fuzz target as CI fuzzes it passes on
# the same input.
cmake --build --preset fuzz --target quvin_fuzz >/dev/null
"$build/fuzz/quvin_fuzz" "${kept[@]}" >/dev/null 2>&1 ||
  fail "quvin_fuzz fails on ${kept[*]} too: the fault is not the planted one"
echo "fuzz self-check: the step failed on the planted fault and kept ${kept[*]}"
