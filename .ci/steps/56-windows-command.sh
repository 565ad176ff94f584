#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quvin.exe as Windows users run it, under wine (64-bit and 32-bit): a UTF-8
# list with a byte order mark and CRLF line ends writes each label under
# exactly its Unicode name; standard input is read as bytes (a 0x1A byte is
# no end); a UTF-16 list (PowerShell's >) is read; one file named twice in
# another case fails the later line; a label replaces an old file; a path
# on the command line outside the ANSI code page is written under its name,
# also in a folder named outside it;
# - is standard output; a read-only file is refused; a file with a second
# link is written in place; a hidden file is replaced and stays hidden; a
# label at the root of a drive is written there.
# Every label must equal the Linux command's.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

work="build-windows-command"
for triplet in x86_64-w64-mingw32 i686-w64-mingw32; do
  command -v "$triplet-g++" >/dev/null ||
    skip "$triplet-g++ not found (Debian: g++-mingw-w64-x86-64, g++-mingw-w64-i686)"
done
mkdir -p "$work"
wine_start "$PWD/$work/wineprefix"
trap wine_stop EXIT

echo "== building quvin for Linux and quvin.exe for 64-bit and 32-bit Windows"
started=$EPOCHREALTIME
preset_build release quvin-cli
for arch in x86_64 i686; do
  preset_build "$(windows_preset "$arch")" quvin-cli
done
echo "== built in $(seconds_since "$started") s"

d1=$EXAMPLE_DATA
d2=${EXAMPLE_DATA:0:40}1
d3=${EXAMPLE_DATA:0:40}2
reference=$work/reference
rm -rf "$reference" && mkdir -p "$reference"
for d in "$d1" "$d2" "$d3"; do
  build-release/quvin "$d" "$reference/$d.bmp"
done

# same_label FILE DATA: FILE holds the Linux command's label for DATA.
same_label() {
  [ -f "$1" ] || fail "$1 was not written"
  cmp -s "$1" "$reference/$2.bmp" || fail "$1 is not the label the Linux command writes for $2"
}

# expect_err FILE TEXT: the command's stderr, without CRs, is TEXT.
expect_err() {
  local got
  got=$(tr -d '\r' <"$1")
  [ "$got" = "$2" ] || fail "stderr was: $got (expected: $2)"
}

for arch in x86_64 i686; do
  dir=$work/run-$arch
  rm -rf "$dir" && mkdir -p "$dir"
  build=build-$(windows_preset "$arch")
  cp "$build/quvin.exe" "$build/quvin.dll" "$dir/"
  started=$EPOCHREALTIME

  # A UTF-8 list as Notepad saves it: a byte order mark, CRLF, names
  # outside the ANSI code page.
  printf '\xEF\xBB\xBF# labels\r\n%s \xC3\x89tiquette.bmp\r\n%s \xE3\x83\xA9\xE3\x83\x99\xE3\x83\xAB.bmp\r\n' \
         "$d1" "$d2" >"$dir/utf8.txt"
  (cd "$dir" && timeout 300 wine quvin.exe --batch utf8.txt 2>utf8.err) || fail "$arch: the UTF-8 list failed"
  expect_err "$dir/utf8.err" "2 written, 0 failed"
  same_label "$dir/Étiquette.bmp" "$d1"
  same_label "$dir/ラベル.bmp" "$d2"

  # Standard input with a 0x1A byte (the end of a file in text mode).
  printf '%s a.bmp\r\n# \x1a\r\n%s b.bmp\r\n' "$d1" "$d2" >"$dir/ctrlz.txt"
  (cd "$dir" && timeout 300 wine quvin.exe --batch - <ctrlz.txt 2>ctrlz.err) || fail "$arch: the list on stdin failed"
  expect_err "$dir/ctrlz.err" "2 written, 0 failed"
  same_label "$dir/b.bmp" "$d2"

  # A UTF-16 list, and one file named twice in another case; a.bmp is
  # replaced by another label.
  printf '%s a.bmp\r\n%s same.bmp\r\n%s SAME.BMP\r\n' "$d3" "$d1" "$d2" | iconv -f UTF-8 -t UTF-16 >"$dir/utf16.txt"
  status=0
  (cd "$dir" && timeout 300 wine quvin.exe --batch utf16.txt 2>utf16.err) || status=$?
  [ "$status" = 1 ] || fail "$arch: the UTF-16 list exited $status, not 1"
  expect_err "$dir/utf16.err" "utf16.txt:3: SAME.BMP is the file of line 2 already: not written twice
2 written, 1 failed"
  same_label "$dir/a.bmp" "$d3"
  same_label "$dir/same.bmp" "$d1"
  # A single label named on the command line outside the ANSI code page,
  # in a folder given with a backslash; in a folder named outside it, the
  # library gets its temporary by the folder's short name.
  mkdir -p "$dir/sub" "$dir/ラベル"
  (cd "$dir" && timeout 300 wine quvin.exe "$d3" 'sub\Zürich ラ.bmp') || fail "$arch: the Unicode argument failed"
  same_label "$dir/sub/Zürich ラ.bmp" "$d3"
  (cd "$dir" && timeout 300 wine quvin.exe "$d2" 'ラベル\a.bmp') || fail "$arch: the Unicode folder failed"
  same_label "$dir/ラベル/a.bmp" "$d2"

  # How each kind of path is written: CASE, what is there before, what
  # must be there after (stdout, files, attributes), and the exit status.
  #   stdout      - twice appended to one file gets both labels
  #   pipe        - into a pipe gets the label
  #   read-only   a file with the read-only attribute is refused, unchanged
  #   hard-link   a file with a second link is written in place: both names
  #               hold the new label
  #   hidden      a hidden file is replaced and stays hidden
  #   root        \root.bmp, at the root of the current drive (R:, the
  #               folder w), gets its temporary there
  for case in stdout pipe read-only hard-link hidden root; do
    rm -rf "$dir/w" && mkdir -p "$dir/w"
    w=$dir/w
    status=0
    case $case in
    stdout)
      (cd "$w" && timeout 300 wine ../quvin.exe "$d1" - >>spool && timeout 300 wine ../quvin.exe "$d2" - >>spool) ||
        status=$?
      cat "$reference/$d1.bmp" "$reference/$d2.bmp" >"$w/expected"
      cmp -s "$w/spool" "$w/expected" || fail "$arch $case: the spool does not hold both labels in turn"
      [ ! -e "$w/-" ] || fail "$arch $case: a file named - was written" ;;
    pipe)
      (cd "$w" && timeout 300 wine ../quvin.exe "$d1" - | cat >piped) || status=$?
      same_label "$w/piped" "$d1" ;;
    read-only)
      cp "$reference/$d1.bmp" "$w/ro.bmp"
      (cd "$w" && timeout 300 wine cmd /c attrib +r ro.bmp)
      (cd "$w" && timeout 300 wine ../quvin.exe "$d2" ro.bmp 2>err) || status=$?
      [ "$status" = 1 ] || fail "$arch $case: exited $status, not 1"
      status=0
      expect_err "$w/err" "quvin: cannot create ro.bmp: error 201 (the file could not be created): Access denied"
      same_label "$w/ro.bmp" "$d1" ;;
    hard-link)
      cp "$reference/$d1.bmp" "$w/one.bmp"
      ln "$w/one.bmp" "$w/two.bmp"
      (cd "$w" && timeout 300 wine ../quvin.exe "$d2" one.bmp) || status=$?
      same_label "$w/one.bmp" "$d2"
      same_label "$w/two.bmp" "$d2" ;;
    hidden)
      cp "$reference/$d1.bmp" "$w/hidden.bmp"
      (cd "$w" && timeout 300 wine cmd /c attrib +h hidden.bmp)
      (cd "$w" && timeout 300 wine ../quvin.exe "$d2" hidden.bmp) || status=$?
      same_label "$w/hidden.bmp" "$d2"
      (cd "$w" && timeout 300 wine cmd /c attrib hidden.bmp) | tr -d '\r' | grep -q '^A *H ' ||
        fail "$arch $case: the replaced file is no longer hidden" ;;
    root)
      cp "$dir/quvin.exe" "$dir/quvin.dll" "$w/"
      ln -sfn "$(realpath "$w")" "$WINEPREFIX/dosdevices/r:"
      (cd "$w" && timeout 300 wine cmd /c "r: && quvin.exe $d1 \\root.bmp") || status=$?
      rm "$WINEPREFIX/dosdevices/r:" "$w/quvin.exe" "$w/quvin.dll"
      same_label "$w/root.bmp" "$d1" ;;
    esac
    [ "$status" = 0 ] || fail "$arch $case: exited $status"
    for left in "$w"/.quvin-*; do
      [ ! -e "$left" ] || fail "$arch $case: temporary left: $left"
    done
  done

  for left in "$dir"/.quvin-* "$dir"/sub/.quvin-* "$dir"/ラベル/.quvin-*; do
    [ ! -e "$left" ] || fail "$arch: temporary left: $left"
  done
  echo "== $arch quvin.exe under wine: Unicode names in lists and arguments, stdin as bytes, UTF-16, one file twice;" \
       "- to standard output, read-only refused, a second link in place, a hidden file replaced, a drive's root ($(seconds_since "$started") s)"
done
