#!/usr/bin/env bash
# Configures and builds into ./build (or $TUFTRUN_BUILD_DIR). Arguments are
# ninja targets; none builds everything.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TUFTRUN_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${TUFTRUN_BUILD_TYPE:-RelWithDebInfo} >/dev/null
ninja -C "$build" "$@"
