#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/cli_speed.sh QUVIN CLI_FLOOR [LABELS]: what `quvin --batch` costs a
# label against its floor (the library writing a temporary that is then
# renamed, bench/cli_floor.c), both measured in this run in alternating
# rounds, on tmpfs (/dev/shm) and on the file system of $TMPDIR (or /tmp);
# then labels per second of --jobs 1, 2, 4 and 8 into one folder and into 8,
# each beside as many separate processes, each given its share of the list.
# A benchmark, not a test: it prints medians of 5 rounds.
#   cmake --build build --target cli_speed_bench
set -euo pipefail
quvin=$1
floor=$2
labels=${3:-20000}
rounds=5

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# seconds COMMAND...: the wall time of one run; a run that fails ends the
# benchmark (`t=$(seconds ...)` passes the status on to set -e).
seconds() {
  local started=$EPOCHREALTIME
  "$@" || { echo "failed: $*" >&2; return 1; }
  awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}
# make_list FILE FOLDERS: LABELS new labels spread over FOLDERS folders.
make_list() {
  awk -v n="$labels" -v folders="$2" 'BEGIN {
    srand(91)
    for (i = 0; i < n; ++i) {
      d = "9599091323401234"
      for (k = 0; k < 25; ++k) d = d int(rand() * 10)
      printf "%s out/%d/%05d.bmp\n", d, i % folders, i
    }
  }' >"$1"
}
fresh() { rm -rf "$1/out" && mkdir -p "$1/out" && (cd "$1/out" && mkdir $(seq 0 $(($2 - 1)))); }

echo "quvin --batch, $labels labels, $(nproc) processors online, load $(cut -d' ' -f1 /proc/loadavg)"
for base in /dev/shm "${TMPDIR:-/tmp}"; do
  work=$(mktemp -d "$base/quvin-speed-XXXXXX")
  make_list "$work/list.txt" 1
  fs=$(stat -f -c %T "$work")
  quvin_times=() floor_times=()
  for _ in $(seq "$rounds"); do
    fresh "$work" 1
    t=$(cd "$work" && seconds "$floor" list.txt)
    floor_times+=("$t")
    fresh "$work" 1
    t=$(cd "$work" && seconds "$quvin" --batch list.txt --quiet)
    quvin_times+=("$t")
    fresh "$work" 1
    t=$(cd "$work" && seconds "$floor" list.txt)
    floor_times+=("$t")
  done
  q=$(printf '%s\n' "${quvin_times[@]}" | median)
  f=$(printf '%s\n' "${floor_times[@]}" | median)
  awk -v q="$q" -v f="$f" -v n="$labels" -v fs="$fs" 'BEGIN {
    printf "%-8s new files: quvin --batch %.1f us a label, floor %.1f us, %.2f x the floor\n", fs, q / n * 1e6, f / n * 1e6, q / f }'
  # Replacing the files just written, in alternating rounds too.
  quvin_times=() floor_times=()
  for _ in $(seq "$rounds"); do
    t=$(cd "$work" && seconds "$quvin" --batch list.txt --quiet)
    quvin_times+=("$t")
    t=$(cd "$work" && seconds "$floor" list.txt)
    floor_times+=("$t")
  done
  q=$(printf '%s\n' "${quvin_times[@]}" | median)
  f=$(printf '%s\n' "${floor_times[@]}" | median)
  awk -v q="$q" -v f="$f" -v n="$labels" -v fs="$fs" 'BEGIN {
    printf "%-8s replacing: quvin --batch %.1f us a label, floor %.1f us, %.2f x the floor\n", fs, q / n * 1e6, f / n * 1e6, q / f }'
  rm -rf "$work"
done

work=$(mktemp -d /dev/shm/quvin-speed-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The system calls of a new label, the command's beside the floor's (strace
# -c -f over 1,000 labels; the calls of starting up fall below 0.5 a label).
if command -v strace >/dev/null; then
  labels_before=$labels
  labels=1000
  make_list "$work/list.txt" 1
  fresh "$work" 1
  (cd "$work" && strace -c -f -o quvin.calls "$quvin" --batch list.txt --quiet)
  fresh "$work" 1
  (cd "$work" && strace -c -f -o floor.calls "$floor" list.txt)
  echo "system calls a new label (tmpfs):"
  awk -v n="$labels" '
    $1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" {
      if (FILENAME ~ /floor[.]calls$/) f[$NF] = $4 / n; else q[$NF] = $4 / n
      all[$NF] = 1
    }
    END {
      for (name in all) if (q[name] >= 0.5 || f[name] >= 0.5) {
        printf "  %-16s quvin %4.1f  floor %4.1f\n", name, q[name], f[name]; tq += q[name]; tf += f[name] }
      printf "  %-16s quvin %4.1f  floor %4.1f\n", "all", tq, tf
    }' "$work/quvin.calls" "$work/floor.calls"
  labels=$labels_before
fi
# processes N: the wall time of N separate processes, each given an Nth of
# the list; any of them failing fails the round.
processes() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  (cd "$work" && seconds sh -c 'pids=""; for p in part-'"$1"'-*; do "$0" --batch "$p" --quiet & pids="$pids $!"; done
                                for pid in $pids; do wait "$pid" || exit 1; done' "$quvin")
}
for folders in 1 8; do
  make_list "$work/list.txt" "$folders"
  for n in 2 4 8; do split -n l/"$n" -d "$work/list.txt" "$work/part-$n-"; done
  one=""
  for jobs in 1 2 4 8; do
    times=() separate=()
    for _ in $(seq "$rounds"); do
      fresh "$work" "$folders"
      t=$(cd "$work" && seconds "$quvin" --batch list.txt --jobs "$jobs" --quiet)
      times+=("$t")
      if [ "$jobs" -gt 1 ]; then
        fresh "$work" "$folders"
        t=$(processes "$jobs")
        separate+=("$t")
      fi
    done
    t=$(printf '%s\n' "${times[@]}" | median)
    p=$t
    [ "$jobs" = 1 ] || p=$(printf '%s\n' "${separate[@]}" | median)
    [ -n "$one" ] || one=$t
    awk -v t="$t" -v p="$p" -v o="$one" -v n="$labels" -v f="$folders" -v j="$jobs" 'BEGIN {
      printf "tmpfs %d folder(s)  --jobs %d %8.0f labels/s  %5.2f x one job;  %d processes %8.0f labels/s, --jobs %.2f x that\n",
             f, j, n / t, o / t, j, n / p, p / t }'
  done
done
