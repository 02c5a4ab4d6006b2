#!/usr/bin/env bash
# Installs the Debian packages tools/package.sh made into a minimal Debian 12
# root (debootstrap --variant=minbase) with apt, as a user would, and checks
# that the installed programs run there, that apt pulled in no build or test
# package, and that the installed program carries no test hooks.
#
#   tools/package-install-test.sh [PACKAGE_DIR]     (default ./build-package)
#
# Needs root (debootstrap, chroot, mounts) and Debian's mirror. The fresh
# root is kept as a tar file in ~/.cache/tuftrun/ (or $TUFTRUN_MINBASE_CACHE)
# and unpacked anew for every run, so a later run, from any clone, needs no
# debootstrap.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
packages=$(cd "${1:-$top/build-package}" && pwd)
cache_dir=${TUFTRUN_MINBASE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tuftrun}
cache=$cache_dir/bookworm-minbase.tar
shopt -s nullglob
debs=("$packages"/tuftrun_*.deb "$packages"/tuftrun-score-server_*.deb)
[ ${#debs[@]} -eq 2 ] || { echo "package-install-test: no packages in $packages (run tools/package.sh)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "package-install-test: needs root (debootstrap, chroot)" >&2; exit 1; }
"$top/tools/install-deps.sh" package

work=$(mktemp -d)
root=$work/root
cleanup() {
  for mount in dev/pts dev proc; do
    mountpoint -q "$root/$mount" 2>/dev/null && umount -l "$root/$mount"
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The Debian mirror this machine's own apt sources name.
mirror=$( (grep -rhoE '^(URIs:|deb) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d 2>/dev/null || true) |
  head -1 | awk '{print $2}')
mirror=${mirror:-http://deb.debian.org/debian}
mkdir -p "$root"
if [ -f "$cache" ]; then
  tar -C "$root" -xf "$cache"
else
  echo "package-install-test: making a minimal Debian 12 root from $mirror (a few minutes, once)"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -20 "$work/debootstrap.log" >&2; exit 1; }
  mkdir -p "$cache_dir"
  tar -C "$root" -cf "$cache.tmp" . && mv "$cache.tmp" "$cache"
fi

mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t proc proc "$root/proc"
cp /etc/resolv.conf /etc/hosts "$root/etc/"
# No service may start inside the root (there is no init there).
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
mkdir -p "$root/tmp/debs"
cp "${debs[@]}" "$root/tmp/debs/"

in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }
in_root dpkg-query -W -f='${Package}\n' | sort >"$work/before"
in_root apt-get update -qq
in_root_debs=()
for deb in "${debs[@]}"; do
  in_root_debs+=("/tmp/debs/$(basename "$deb")")
done
if ! in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${in_root_debs[@]}" >"$work/apt.log" 2>&1; then
  tail -30 "$work/apt.log" >&2
  echo "FAIL: apt could not install the packages" >&2; exit 1
fi
in_root dpkg-query -W -f='${Package}\n' | sort >"$work/after"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
version=$(in_root tuftrun --version 2>&1) || fail "tuftrun --version exits with $?: $version"
[[ $version == "Tuftrun v"* ]] || fail "tuftrun --version printed '$version'"
help=$(in_root tuftrun-score-server --help 2>&1) || fail "tuftrun-score-server --help exits with $?"
[[ $help == *"--listen"* ]] || fail "tuftrun-score-server --help printed '$help'"
# What apt added: run-time libraries only, never a build or test package.
added=$(comm -13 "$work/before" "$work/after")
for package in $added; do
  case $package in
    *-dev|*-dev-tools|cmake|ninja-build|g++*|gcc*|clang*|googletest|libgtest*|libbenchmark*|postgresql|chromium|apache2|xvfb|scdoc)
      fail "installing the packages pulled in the build or test package $package" ;;
  esac
done
# The installed program carries no test hooks: their variables are unknown to it.
if [ ! -f "$root/usr/bin/tuftrun" ]; then
  fail "/usr/bin/tuftrun is not installed"
elif grep -qa "OV_TEST_" "$root/usr/bin/tuftrun"; then
  fail "the installed tuftrun carries the test hooks (OV_TEST_...)"
fi
for file in /usr/share/man/man1/tuftrun.1.gz /usr/share/applications/example.tuftrun.Tuftrun.desktop \
            /lib/systemd/system/tuftrun-score-server.service /etc/default/tuftrun-score-server; do
  [ -e "$root$file" ] || fail "$file is not installed"
done
echo "apt installed $(wc -w <<<"$added") packages: $(tr '\n' ' ' <<<"$added")"
if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"; exit 1
fi
echo "package-install-test: the packages install into a minimal Debian 12 root and run there"
