#!/usr/bin/env bash
# Installs, from Debian's own packages, whatever the build, the run and the
# tests need and the machine does not have yet. Safe to run again and again.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # Qt 6: Core, Gui, Widgets, OpenGL, Test
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  # OpenGL through glvnd and Mesa (llvmpipe when there is no GPU), X11 and XRandR
  libgl-dev libglx-dev libegl-dev libgl1-mesa-dri libglx-mesa0 libx11-dev libxrandr-dev
  # the NVIDIA control-panel temperature (NV-CONTROL X extension client)
  libxnvctrl-dev
  # irrXML, the XML pull reader of the post-processing effect file
  libirrlicht-dev
  # the score server: HTTP, its two stores, JSON answers
  libcpp-httplib-dev libsqlite3-dev libpq-dev nlohmann-json3-dev
  # the score server's tests: a throwaway PostgreSQL cluster, a headless browser
  postgresql chromium
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the fuzz targets (tools/fuzz.sh): clang with libFuzzer and its sanitizers
  clang-14 libfuzzer-14-dev
  # a virtual X display for machines without one, and tools the GUI tests drive it with
  xvfb xauth xdotool x11-xserver-utils mesa-utils
  # a nested X server whose RandR really switches modes (display-mode tests)
  xserver-xephyr
  # a font with CJK glyphs for the dialogs' languages
  fonts-wqy-microhei
  # the sans face of the benchmark's overlay text (and of the logo picture's name)
  fonts-dejavu-core
)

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
