#!/usr/bin/env bash
# Installs what is missing, builds, and runs the default benchmark. Options
# are passed on (see README). Without a display the run happens inside a
# virtual X display with software OpenGL, unattended, so the score still
# reaches the terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
"$top/tools/build.sh" tuftrun
binary=${TUFTRUN_BUILD_DIR:-$top/build}/tuftrun

if [ -n "${DISPLAY:-}" ] && xset q >/dev/null 2>&1; then
  exec "$binary" /nogui "$@"
fi
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$binary" /nogui "$@"
fi
echo "No display found: running in a virtual X display (Xvfb, software OpenGL)."
export LIBGL_ALWAYS_SOFTWARE=1
exec xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" "$binary" /nogui /unattended "$@"
