#!/usr/bin/env bash
# Installs what is missing, builds, and runs the default benchmark. Options
# are passed on (see README). Without a display the run renders off screen
# through EGL (/offscreen, no X server needed), and the score still reaches
# the terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# Only what building and running need: the test packages (compilers for the
# fuzz targets, PostgreSQL, Chromium, Apache, ...) are left to tools/test.sh.
# A new tree is configured without the test suite, whose packages are not
# installed here; a tree that already has one keeps it.
build=${TUFTRUN_BUILD_DIR:-$top/build}
"$top/tools/install-deps.sh" run
if [ ! -f "$build/CMakeCache.txt" ]; then
  export TUFTRUN_BUILD_TESTS=OFF
fi
"$top/tools/build.sh" tuftrun
binary=$build/tuftrun

if [ -n "${DISPLAY:-}" ] && xset q >/dev/null 2>&1; then
  exec "$binary" /nogui "$@"
fi
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$binary" /nogui "$@"
fi
echo "No display found: rendering off screen (/offscreen, EGL)."
exec "$binary" /offscreen "$@"
