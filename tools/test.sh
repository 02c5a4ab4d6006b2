#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# Tests that need OpenGL start their own Xvfb; no display is needed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
"$top/tools/build.sh"
cd "${TUFTRUN_BUILD_DIR:-$top/build}"
ctest --output-on-failure --timeout 600 -j "${TUFTRUN_TEST_JOBS:-2}" "$@"
