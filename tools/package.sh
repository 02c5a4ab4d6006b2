#!/usr/bin/env bash
# Builds the Debian packages tuftrun and tuftrun-score-server from the
# committed tree and the working tree's changes into ./build-package (or
# $TUFTRUN_PACKAGE_DIR), then checks them with lintian (any error fails).
#
#   tools/package.sh
#
# Installs what it needs first (tools/install-deps.sh package). Install the
# result with: apt install ./build-package/tuftrun_*.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${TUFTRUN_PACKAGE_DIR:-$top/build-package}
"$top/tools/install-deps.sh" package

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
source=$out/tuftrun-$version
rm -rf "$out"
mkdir -p "$source"
# The files git knows (committed or not ignored): no build trees, no logs.
(cd "$top" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 -I{} sh -c 'test -e "{}" && printf "%s\0" "{}"' |
  tar --null -T - -cf -) | tar -xf - -C "$source"

. "$top/tools/compiler-cache.sh"
compiler_cache_setup "$source"
extra=${compiler_cache_options[*]}
(cd "$source" && TUFTRUN_CMAKE_EXTRA="$extra" dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1) || {
  tail -40 "$out/build.log" >&2
  echo "tools/package.sh: dpkg-buildpackage failed (whole log: $out/build.log)" >&2
  exit 1
}
rm -rf "$source"
lintian --fail-on error --tag-display-limit 0 "$out"/tuftrun_"$version"_*.changes | tee "$out/lintian.log"
ls "$out"/*.deb
