#!/usr/bin/env bash
# Configures and builds into ./build (or $TUFTRUN_BUILD_DIR). Arguments are
# ninja targets; none builds everything. TUFTRUN_BUILD_TESTS=ON or OFF turns
# the test suite on or off (left unset, the tree keeps what it had; ON in a
# new tree); a tree without it needs none of the test packages.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TUFTRUN_BUILD_DIR:-$top/build}
. "$top/tools/compiler-cache.sh"
compiler_cache_setup "$top"
options=("${compiler_cache_options[@]}")
if [ -n "${TUFTRUN_BUILD_TESTS:-}" ]; then
  options+=("-DTUFTRUN_BUILD_TESTS=$TUFTRUN_BUILD_TESTS")
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${TUFTRUN_BUILD_TYPE:-RelWithDebInfo} "${options[@]}" >/dev/null
ninja -C "$build" "$@"
