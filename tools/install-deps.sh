#!/usr/bin/env bash
# Installs, from Debian's own packages, what the machine does not have yet:
#
#   tools/install-deps.sh run     what building and running need
#                                 (tools/packages/run.list)
#   tools/install-deps.sh test    that and what the test suite needs
#                                 (tools/packages/test.list); the default
#   tools/install-deps.sh package what building the Debian packages needs
#                                 (run.list and tools/packages/package.list)
#   tools/install-deps.sh --print run|test|package
#                                 list the packages, install nothing
#
# TUFTRUN_PACKAGE_LISTS names another folder of lists (the checker's own test
# uses one). Safe to run again and again. Recommended packages are never installed, so
# every package a build or test relies on is named in a list (the
# build_dependencies_are_installed test checks that).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

print_only=0
if [ "${1:-}" = "--print" ]; then
  print_only=1
  shift
fi
kind=${1:-test}
case "$kind" in
  run) lists=(run) ;;
  test) lists=(run test) ;;
  package) lists=(run package) ;;
  *) echo "usage: tools/install-deps.sh [--print] [run|test|package]" >&2; exit 2 ;;
esac

packages=()
for list in "${lists[@]}"; do
  while read -r line; do
    line=${line%%#*}
    for package in $line; do
      packages+=("$package")
    done
  done < "${TUFTRUN_PACKAGE_LISTS:-$top/tools/packages}/$list.list"
done

if [ "$print_only" -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
