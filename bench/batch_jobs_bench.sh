#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/batch_jobs_bench.sh QUVIN [LABELS]: labels per second of
# `quvin --batch LIST --jobs N` for 1, 2, 4 and 8 jobs, in one run, on tmpfs
# (/dev/shm), with LABELS labels (20,000 unless given): all in one folder,
# and spread over 8 folders line by line. A benchmark, not a test: it prints
# what it measures and the speed-up of each job count over one job.
#   cmake --build build --target batch_jobs_bench
set -euo pipefail
quvin=$1
labels=${2:-20000}
[ -d /dev/shm ] || { echo "batch_jobs_bench: /dev/shm (tmpfs) is needed" >&2; exit 1; }
work=$(mktemp -d /dev/shm/quvin-jobs-XXXXXX)
trap 'rm -rf "$work"' EXIT

for folders in 1 8; do
  awk -v n="$labels" -v folders="$folders" 'BEGIN {
    srand(91)
    for (i = 0; i < n; ++i) {
      d = "9599091323401234"
      for (k = 0; k < 25; ++k) d = d int(rand() * 10)
      printf "%s out/%d/%05d.bmp\n", d, i % folders, i
    }
  }' >"$work/list-$folders.txt"
done

echo "quvin --batch, $labels labels on tmpfs, $(nproc) processors online"
for case in "standard:300:0:1" "standard:300:0:8" "fine:600:1:1" "fine:600:1:8"; do
  IFS=: read -r name resolution fine folders <<<"$case"
  one=""
  for jobs in 1 2 4 8; do
    rm -rf "$work/out" && mkdir "$work/out"
    (cd "$work/out" && mkdir $(seq 0 $((folders - 1))))
    started=$EPOCHREALTIME
    (cd "$work" && "$quvin" --batch "list-$folders.txt" --jobs "$jobs" --resolution "$resolution" \
                            --fine-mode "$fine" --quiet)
    ended=$EPOCHREALTIME
    rate=$(awk -v a="$started" -v b="$ended" -v n="$labels" 'BEGIN { printf "%.0f", n / (b - a) }')
    [ -n "$one" ] || one=$rate
    speedup=$(awk -v r="$rate" -v o="$one" 'BEGIN { printf "%.2f", r / o }')
    printf '%-8s %d folder%s  --jobs %s  %8s labels/s  %5s x one job\n' "$name" "$folders" \
           "$([ "$folders" = 1 ] && echo " " || echo s)" "$jobs" "$rate" "$speedup"
  done
done
