#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Newcomers on a fresh Debian 12 (bookworm) and a fresh Debian 13 (trixie),
# one after the other (QUVIN_SUITES, by default "bookworm trixie"): for each,
# a minimal root made with `debootstrap --variant=minbase SUITE` from the
# mirror this machine's apt uses, with root and a user who may use sudo, each
# with a clean clone of the commit under test. Inside the root (chroot):
#  1. with Python's setuptools, wheel and venv installed but not build (a
#     python3 that the wheel cannot be built with), the user runs the
#     README's first command: label.bmp is a 3662-byte BMP;
#  2. root runs the README's second command: every test passes and none is
#     skipped, and configuring warns of nothing (a tool not found, a test
#     left out);
#  3. the user runs the README's command for the Debian package; it installs
#     with dpkg -i, and then `quvin` renders from PATH, a C program built
#     with `pkg-config --cflags --libs quvin` and one built with
#     find_package(quvin) run without LD_LIBRARY_PATH, ctypes loads
#     "quvin.so" by name from /, and the README is in its documents; the
#     package made again with it installed has the same dependencies and
#     none on quvin; `dpkg -r` leaves none of its files, and the loader's
#     cache forgets quvin.so.
# Outside the root, the package's file list is compared with the one
# expected and lintian checks it.
#
# The root gets this machine's network settings, as a machine beside it
# would have them: its resolv.conf and its local certificate authorities
# (/usr/local/share/ca-certificates, which ca-certificates adds to the
# root's trust store when it is installed there).
#
# The root itself (bound onto itself), its /proc, /dev, /dev/pts (the
# command's progress test runs it on a terminal) and /dev/shm are mounted
# for the commands and unmounted when the step ends, however it ends. The debootstrapped root is
# kept as a tarball (QUVIN_ROOT_CACHE, by default under ~/.cache) and made
# anew when it is a week old.
set -euo pipefail
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../lib.sh"
source=$(pwd -P)

# Each suite in a run of this script of its own, so that each root is
# mounted, used and unmounted by itself; every suite is tried.
if [ -z "${QUVIN_SUITE:-}" ]; then
  failed=()
  for suite in ${QUVIN_SUITES:-bookworm trixie}; do
    echo "== Debian $suite"
    QUVIN_SUITE=$suite bash "$0" || failed+=("$suite")
  done
  [ ${#failed[@]} -eq 0 ] || fail "failed on ${failed[*]}"
  exit 0
fi
suite=$QUVIN_SUITE

work=$source/build-fresh-debian-$suite
root=$work/root
cache_dir=${QUVIN_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quvin-ci}
version=$(project_version)


[ "$(id -u)" -eq 0 ] || skip "chroot and mount need root"
command -v debootstrap >/dev/null || skip "debootstrap not found (Debian: debootstrap)"
command -v lintian >/dev/null || skip "lintian not found (Debian: lintian)"
command -v dpkg-architecture >/dev/null || skip "dpkg-architecture not found (Debian: dpkg-dev)"

# ---- The README's commands ----
# Each is the one-line block the README marks for it; 10-self-checks.sh
# holds the test command to the workflow preset that .ci/run runs.
build_command=$(readme_command build)
test_command=$(readme_command test)
deb_command=$(readme_command deb)
[[ "$build_command" == *label.bmp* ]] || fail "the README's first command does not render label.bmp: $build_command"
[[ "$deb_command" == *cpack*build-deb* ]] || fail "the README's package command does not run cpack for build-deb"

# ---- The mirror this machine's apt uses for its Debian (it serves every suite) ----
debian_mirror() {
  # One-line sources: deb [options] URI SUITE COMPONENT...
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { sub(/ \[[^]]*\]/, ""); if ($3 ~ /^[a-z]+$/) print $2 }'
  # deb822 sources: stanzas of Types, URIs, Suites (and Enabled).
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         { types = uris = suites = ""; enabled = "yes"
           for (i = 1; i <= NF; i++) {
             line = $i; name = tolower(line); sub(/:.*/, "", name); sub(/^[^:]*:[ \t]*/, "", line)
             if (name == "types") types = " " line " "
             else if (name == "uris") uris = line
             else if (name == "suites") suites = " " line " "
             else if (name == "enabled") enabled = tolower(line)
           }
           if (types ~ / deb / && suites ~ / [a-z]+ / && enabled != "no") {
             split(uris, u, /[ \t]+/); print u[1] } }' "$f"
  done
}
mirror=$(debian_mirror | grep -m1 -E '^https?://' || true)
[ -n "$mirror" ] || fail "no apt source of a Debian suite in /etc/apt to take the mirror from"
echo "== mirror: $mirror"

# ---- Mounts, and their undoing ----
mounted_under() {
  awk -v r="$1" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}
cleanup() {
  local status=$? p m
  # Whatever the commands left running inside the root (a build server, say).
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  for m in $(mounted_under "$root"); do
    umount "$m" 2>/dev/null || { sleep 1; umount "$m"; } || echo "70-fresh-debian: cannot unmount $m" >&2
  done
  if [ -n "$(mounted_under "$root")" ]; then
    echo "70-fresh-debian: still mounted under $root: $(mounted_under "$root" | tr '\n' ' ')" >&2
    exit 1
  fi
  if [ "$status" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "70-fresh-debian: failed; the root and the logs are in $work (nothing is mounted there)" >&2
  fi
  exit "$status"
}

[ -z "$(mounted_under "$work")" ] || fail "something is still mounted under $work: $(mounted_under "$work")"
rm -rf "$work"
mkdir -p "$work/logs" "$cache_dir"
trap cleanup EXIT
# Ended by a signal, the step still unmounts.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# ---- The root ----
started=$EPOCHREALTIME
tarball="$cache_dir/$suite-minbase-$(printf '%s' "$mirror" | md5sum | cut -c1-12).tar"
if [ -f "$tarball" ] && [ -n "$(find "$tarball" -mtime -7)" ]; then
  mkdir "$root"
  tar -C "$root" -xf "$tarball"
  echo "== root from $tarball ($(seconds_since "$started") s)"
else
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/logs/debootstrap.log" 2>&1 ||
    { tail -30 "$work/logs/debootstrap.log"; fail "debootstrap failed"; }
  tar -C "$root" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
  echo "== root made by debootstrap --variant=minbase $suite ($(seconds_since "$started") s)"
fi

# The root is a mount point of its own, as / is on a machine: unshare -m
# (the ldconfig test's private mount namespace) needs that.
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --make-private "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"

cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '127.0.0.1 localhost\n127.0.1.1 %s\n' "$(hostname)" >"$root/etc/hosts"
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi

as_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# A user who may use sudo: installing sudo is one thing done here that a
# newcomer's machine would have done already. The other: a Python with
# setuptools, wheel and venv but not build, as many machines have it, which
# the README's first command must not stumble on.
started=$EPOCHREALTIME
as_root bash -c 'export DEBIAN_FRONTEND=noninteractive
                 apt-get update && apt-get install -y --no-install-recommends sudo \
                   python3-setuptools python3-wheel python3-venv
                 ! dpkg -s python3-build >/dev/null 2>&1' \
    >"$work/logs/sudo.log" 2>&1 || { tail -30 "$work/logs/sudo.log"; fail "installing sudo failed"; }
as_root useradd --create-home --shell /bin/bash newcomer
echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newcomer"
chmod 440 "$root/etc/sudoers.d/newcomer"

# The commit under test, cloned as a newcomer would clone it, for each.
commit=$(git rev-parse HEAD)
for home in root home/newcomer; do
  git clone -q --no-checkout "$source" "$root/$home/quvin"
  git -C "$root/$home/quvin" checkout -q --detach "$commit"
done
as_root chown -R newcomer:newcomer /home/newcomer/quvin
echo "== root and newcomer (with sudo), each with a clone of $(git rev-parse --short HEAD) ($(seconds_since "$started") s)"

# as WHO LOG COMMAND: runs COMMAND with bash in WHO's clone, as WHO (root or
# newcomer), with nothing in the environment but the basics; the output goes
# to logs/LOG.log and its end is shown when it fails.
as() {
  local who=$1 log=$work/logs/$2.log home=/home/$1 path=/usr/local/bin:/usr/bin:/bin
  [ "$who" = root ] && home=/root path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  started=$EPOCHREALTIME
  # In the background, so that a signal to the step is handled at once (by
  # the traps, which end what runs in the root) rather than when it is done.
  timeout 1800 chroot --userspec="$(as_root id -u "$who"):$(as_root id -g "$who")" "$root" \
      /usr/bin/env -i HOME="$home" USER="$who" LOGNAME="$who" SHELL=/bin/bash LANG=C.UTF-8 \
      PATH="$path" /bin/bash -c "set -euo pipefail; cd ~/quvin; $3" >"$log" 2>&1 &
  if ! wait $!; then
    tail -60 "$log"
    fail "$2 failed (whole log: $log)"
  fi
  echo "== $2: $(seconds_since "$started") s"
  [ "${4:-}" != show ] || tail -1 "$log"
}

# ---- 1. Build and render ----
clone=$root/home/newcomer/quvin
echo "+ (newcomer) $build_command"
as newcomer 1-build "$build_command"
label=$clone/label.bmp
[ -f "$label" ] || fail "the first command wrote no label.bmp"
size=$(stat -c %s "$label")
head=$(od -An -tx1 -N6 "$label" | tr -d ' \n')
[ "$size" -eq 3662 ] && [ "$head" = 424d4e0e0000 ] ||
  fail "label.bmp has $size bytes opening $head, not a 3662-byte BMP (424d4e0e0000)"
echo "label.bmp: 3662 bytes, BM"

# ---- 2. The test suite ----
echo "+ (root) $test_command"
as root 2-test "$test_command"
log=$work/logs/2-test.log
# The tests a suite cannot run, for want of a Debian package it does not
# have: Debian 13 has no nuget, so the NuGet package's install test skips.
case $suite in
  trixie) may_skip='readme_program_csharp_nuget' ;;
  *) may_skip='' ;;
esac
# The lines that report those tests' skips, and ctest's heading of its list.
allowed='$^'
if [ -n "$may_skip" ]; then
  allowed="^ *[0-9]+/[0-9]+ Test +#[0-9]+: ($may_skip) \.+\*\*\*Skipped|^[[:space:]]+[0-9]+ - ($may_skip) \(Skipped\)\$|^The following tests did not run:\$"
fi
if grep -E 'CMake Warning|\*\*\*Skipped|Not Run|tests did not run|\(Skipped\)' "$log" | grep -vE "$allowed"; then
  fail "the test command warned of something missing or skipped a test (above)"
fi
summary=$(grep -E '^100% tests passed, 0 tests failed out of [0-9]+$' "$log") ||
  fail "ctest did not report every test passed"
echo "$summary, none skipped"

# ---- 3. The Debian package ----
echo "+ (newcomer) $deb_command"
as newcomer 3-deb "$deb_command"
deb=build-deb/packages/quvin_${version}_$(dpkg --print-architecture).deb
[ -f "$clone/$deb" ] || fail "no $deb after the README's package command"

as newcomer 4-installed "
sudo dpkg -i $deb
dpkg -L quvin >~/installed.txt
scratch=\$(mktemp -d)
cd \"\$scratch\"
[ -z \"\${LD_LIBRARY_PATH:-}\" ]
# The command, from PATH.
[ \"\$(command -v quvin)\" = /usr/bin/quvin ]
quvin $EXAMPLE_DATA command.bmp
cmp command.bmp ~/quvin/label.bmp
# The README, as it is in the clone, with the package's documents.
zcat /usr/share/doc/quvin/README.md.gz | cmp - ~/quvin/README.md
# A C program built with pkg-config, run with nothing set.
cc -o render_label ~/quvin/examples/render_label.c \$(pkg-config --cflags --libs quvin)
./render_label pkgconfig.bmp
cmp pkgconfig.bmp ~/quvin/label.bmp
# And with the CMake package.
cmake -S ~/quvin/examples -B cmake-consumer >/dev/null
cmake --build cmake-consumer >/dev/null
./cmake-consumer/render_label cmake.bmp
cmp cmake.bmp ~/quvin/label.bmp
# The loader's cache has quvin.so (the package's trigger ran ldconfig), and
# Python finds the library by its name.
# (/lib is /usr/lib on Debian 12; ldconfig may name either.)
/sbin/ldconfig -p | grep -qE \"quvin\\.so .*=> (/usr)?/lib/\$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quvin\\.so\\\$\"
(cd / && python3 -c 'import ctypes; ctypes.CDLL(\"quvin.so\")')
echo 'installed: quvin from PATH, programs built with pkg-config and with CMake, the loader cache and ctypes work'
" show

# The package made again on this machine, where it is now installed: its
# dependencies are the same as on the machine without it, and it never
# depends on itself (dpkg-shlibdeps finds the installed quvin.so beside the
# build folder's and must not take the installed package's symbols file).
as newcomer 4-rebuilt "
before=\$(dpkg-deb -f $deb Depends)
cpack --config build-deb/CPackConfig.cmake -B ~/deb-again >~/deb-again.log 2>&1 || { cat ~/deb-again.log; exit 1; }
after=\$(dpkg-deb -f ~/deb-again/\$(basename $deb) Depends)
echo \"Depends, built without quvin installed: \$before\"
echo \"Depends, built with quvin installed:    \$after\"
if grep -qE '(^|[ ,|])quvin([ (,|]|\$)' <<<\"\$after\"; then
  echo 'the package built with quvin installed depends on quvin'; exit 1
fi
[ \"\$after\" = \"\$before\" ] || { echo 'the two builds depend on different packages'; exit 1; }
echo 'rebuilt with quvin installed: the same Depends, none on quvin'
" show
grep '^Depends, ' "$work/logs/4-rebuilt.log"

as newcomer 5-removed "
sudo dpkg -r quvin
left=0
while read -r path; do
  [ -e \"\$path\" ] || [ -L \"\$path\" ] || continue
  # A folder stays when another package has it too.
  if [ -d \"\$path\" ] && [ ! -L \"\$path\" ] && dpkg -S \"\$path\" >/dev/null 2>&1; then continue; fi
  echo \"left behind: \$path\"
  left=1
done <~/installed.txt
[ \$left -eq 0 ]
if /sbin/ldconfig -p | grep quvin; then echo 'the loader cache still has quvin.so'; exit 1; fi
if (cd / && python3 -c 'import ctypes; ctypes.CDLL(\"quvin.so\")' 2>/dev/null); then
  echo 'ctypes still loads quvin.so'; exit 1
fi
echo \"removed: none of its \$(wc -l <~/installed.txt) paths left but shared folders\"
" show

# ---- The package, looked at from outside ----
cp "$clone/$deb" "$work/"
deb=$work/$(basename "$deb")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected="./usr/bin/quvin
./usr/include/quvin.h
./usr/include/quvin.hpp
./usr/lib/$multiarch/cmake/quvin/quvinConfig.cmake
./usr/lib/$multiarch/cmake/quvin/quvinConfigVersion.cmake
./usr/lib/$multiarch/cmake/quvin/quvinTargets-release.cmake
./usr/lib/$multiarch/cmake/quvin/quvinTargets.cmake
./usr/lib/$multiarch/libquvin.so -> quvin.so
./usr/lib/$multiarch/pkgconfig/quvin.pc
./usr/lib/$multiarch/quvin.so
./usr/share/doc/quvin/README.md.gz
./usr/share/doc/quvin/changelog.gz
./usr/share/doc/quvin/copyright
./usr/share/man/man1/quvin.1.gz"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sort)
if [ "$files" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$files") || true
  fail "the package's files are not the expected ones (- expected, + in the package)"
fi
echo "== $(basename "$deb"): the $(wc -l <<<"$files") expected files"
dpkg-deb -f "$deb" Package Version Architecture Depends

# lintian, every level. What it still says, and why that stays:
#  shared-library-lacks-version: the SONAME is quvin.so, the name hosts load.
#  binary-has-unneeded-section: the .comment section that the C run-time
#    start files bring in; strip leaves it.
accepted="shared-library-lacks-version binary-has-unneeded-section"
said=$(lintian --display-info --pedantic --fail-on none "$deb" 2>&1) ||
  { printf '%s\n' "$said"; fail "lintian did not run"; }
printf '%s\n' "$said" | sed '/^running with root privileges/d'
unexpected=$(awk -v ok=" $accepted " '/^[EWIPXO]: / && index(ok, " " $3 " ") == 0' <<<"$said")
[ -z "$unexpected" ] || fail "lintian reports more than the accepted tags ($accepted):
$unexpected"
echo "== lintian: nothing beyond $accepted"
