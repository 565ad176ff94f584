#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Windows writes cut short: quvin.dll for 64-bit and 32-bit Windows, under
# wine, writing to a drive Q: that is a small tmpfs of its own
# (tests/hosts/write_host.c makes the calls and checks them).
#
# - A real full disk: the volume filled up to 0, 1, 2, ... pages (of 4096
#   bytes) short of each complete file. Each call must return the code of
#   the part holding the first missing byte, leave exactly the bytes that
#   fitted, which are the start of the complete file, and GetLastError()
#   must be ERROR_DISK_FULL (112).
# - Every part boundary of every layout (the first and last byte of the
#   header and of the legend rows, the bytes either side, the last byte of
#   the file): wine runs under a file-size limit with SIGXFSZ ignored, so
#   the system refuses the bytes from the limit on; over stale files longer
#   than the label, which must be truncated. Wine reports the refused write
#   (EFBIG) as ERROR_GEN_FAILURE (31).
# - The creation of the file: a missing folder, a folder as the path, a file
#   a reader (sharing writes) or another writer has open.
#
# Needs root for the mount. Where the cross compilers, wine or the mount are
# missing, the step says so and skips; under CI=true it fails instead.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

work="build-windows-write"
disk="$PWD/$work/disk"
page=4096
ERROR_DISK_FULL=112
ERROR_GEN_FAILURE=31

for triplet in x86_64-w64-mingw32 i686-w64-mingw32; do
  command -v "$triplet-g++" >/dev/null ||
    skip "$triplet-g++ not found (Debian: g++-mingw-w64-x86-64, g++-mingw-w64-i686)"
done
command -v prlimit >/dev/null || skip "prlimit not found (Debian: util-linux)"

mkdir -p "$work"
echo "== building quvin.dll and write_host.exe for 64-bit and 32-bit Windows"
started=$EPOCHREALTIME
for arch in x86_64 i686; do
  preset_build "$(windows_preset "$arch")" quvin quvin_write_host
done
echo "== built in $(seconds_since "$started") s"

wine_start "$PWD/$work/wineprefix"
# One wine server for the whole step, started here without a file-size
# limit: a server that a limited program started would inherit the limit.
wine_stop
wineserver -p

cleanup() {
  wineserver -k 2>/dev/null || true
  if mountpoint -q "$disk"; then
    umount "$disk" || umount -l "$disk"
  fi
}
trap cleanup EXIT

mkdir -p "$disk"
if mountpoint -q "$disk"; then
  umount "$disk"
fi
mount -t tmpfs -o size=$((16 * page)),mode=0755 quvin-write "$disk" ||
  skip "cannot mount a tmpfs (the step needs root)"
ln -sfn "$disk" "$WINEPREFIX/dosdevices/q:"

# free_bytes: what the volume has left, in bytes.
free_bytes() { stat -f -c '%a %S' "$disk" | awk '{ print $1 * $2 }'; }

layout_args=()
names=()
for layout in "${LAYOUTS[@]}"; do
  read -r name resolution fine_mode <<<"$layout"
  layout_args+=("$name" "$resolution" "$fine_mode")
  names+=("$name")
done

run="$work/run"
rm -rf "$run"
for arch in x86_64 i686; do
  dir="$run/$arch"
  mkdir -p "$dir/reference" "$dir/open"
  build=build-$(windows_preset "$arch")
  cp "$build/quvin.dll" "$build/tests/quvin_write_host.exe" "$dir/"
  host() { (cd "$dir" && timeout 300 wine quvin_write_host.exe "$@" | tr -d '\r'); }
  started=$EPOCHREALTIME

  host reference "$EXAMPLE_DATA" reference "${layout_args[@]}" >"$dir/reference.txt" ||
    fail "$arch: the complete files were not written: $(cat "$dir/reference.txt")"

  # ---- A real full disk, page by page ----
  full_disk_cuts=0
  for ((i = 0; i < ${#layout_args[@]}; i += 3)); do
    name=${layout_args[i]}
    size=$(stat -c %s "$dir/reference/$name.bmp")
    for ((pages = 0; pages * page < size; ++pages)); do
      rm -rf "${disk:?}"/*
      filler=$(($(free_bytes) - pages * page))
      head -c "$filler" /dev/zero >"$disk/filler"
      [ "$(free_bytes)" -eq $((pages * page)) ] ||
        fail "the volume has $(free_bytes) bytes free, not $((pages * page))"
      host cut "$EXAMPLE_DATA" reference 'q:' $((pages * page)) "$ERROR_DISK_FULL" \
           "${layout_args[@]:i:3}" >>"$dir/full-disk.txt" ||
        fail "$arch: a full disk $((pages * page)) bytes into $name: $(tail -n 1 "$dir/full-disk.txt")"
      full_disk_cuts=$((full_disk_cuts + 1))
    done
  done
  rm -rf "${disk:?}"/*
  echo "== $arch: $full_disk_cuts cuts by a full disk, each the part's code, the bytes that" \
       "fitted and ERROR_DISK_FULL:"
  sed 's/^/   /' "$dir/full-disk.txt"

  # ---- Every part boundary, by a file-size limit ----
  mapfile -t limits < <(host limits reference "${names[@]}" | sort -n -u)
  [ "${#limits[@]}" -gt 0 ] || fail "$arch: write_host listed no cuts"
  mkdir -p "$disk/cut"
  for limit in "${limits[@]}"; do
    for name in "${names[@]}"; do
      size=$(stat -c %s "$dir/reference/$name.bmp")
      head -c $((size + 100)) /dev/zero | tr '\0' x >"$disk/cut/$name.bmp"
    done
    (trap '' XFSZ; cd "$dir" &&
     exec prlimit --fsize="$limit": timeout 300 wine quvin_write_host.exe cut "$EXAMPLE_DATA" \
          reference 'q:\cut' "$limit" "$ERROR_GEN_FAILURE" "${layout_args[@]}") |
      tr -d '\r' >>"$dir/limits.txt" ||
      fail "$arch: a file-size limit of $limit bytes: $(tail -n 3 "$dir/limits.txt")"
  done
  rm -rf "${disk:?}"/*
  echo "== $arch: ${#limits[@]} file-size limits for each of ${#names[@]} layouts" \
       "(${limits[*]}), each the part's code, the bytes below the limit and the system's error"

  # ---- Creating the file ----
  host open "$EXAMPLE_DATA" reference open "${layout_args[@]:0:3}" >"$dir/open.txt" ||
    fail "$arch: creating the file: $(cat "$dir/open.txt")"
  sed 's/^/   /' "$dir/open.txt"
  echo "== $arch done in $(seconds_since "$started") s"
done
