#!/usr/bin/env bash
# Rebuilds the benchmark's pictures in bench/assets/ from their fixed seeds
# (tools/asset_generator/make_assets.cpp). The results are committed; the
# build embeds them, it never runs this.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh" tuftrun_make_assets
build=${TUFTRUN_BUILD_DIR:-$top/build}
QT_QPA_PLATFORM=offscreen "$build/tools/asset_generator/tuftrun_make_assets" "$top/bench/assets"
ls -l "$top/bench/assets"/*.jpg
