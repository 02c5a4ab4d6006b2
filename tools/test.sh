#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
#
#   plain    the suite on the normal build (./build)
#   address  the same suite built with AddressSanitizer, LeakSanitizer and
#            UndefinedBehaviorSanitizer (tools/sanitize.sh, ./build-asan)
#   fuzz     every fuzz target for 20 seconds (tools/fuzz.sh, ./build-fuzz)
#   package  the Debian packages built (tools/package.sh, ./build-package) and
#            installed into a minimal Debian 12 root
#            (tools/package-install-test.sh)
#
#   tools/test.sh [stage...]    (no stage: all four, in that order)
#
# Tests that need OpenGL start their own Xvfb; no display is needed. Every
# stage runs, and the script fails when any of them failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(plain address fuzz package)

"$top/tools/install-deps.sh" test
failed=()
for stage in "${stages[@]}"; do
  echo "== tools/test.sh: $stage ($(date -u +%H:%M:%S))"
  case "$stage" in
    plain)
      ( TUFTRUN_BUILD_TESTS=ON "$top/tools/build.sh" &&
        cd "${TUFTRUN_BUILD_DIR:-$top/build}" &&
        ctest --output-on-failure --timeout 600 -j "${TUFTRUN_TEST_JOBS:-2}" ) || failed+=("$stage") ;;
    address) "$top/tools/sanitize.sh" address || failed+=("$stage") ;;
    fuzz) "$top/tools/fuzz.sh" 20 || failed+=("$stage") ;;
    package) ( "$top/tools/package.sh" && "$top/tools/package-install-test.sh" ) || failed+=("$stage") ;;
    *) echo "tools/test.sh: unknown stage '$stage' (plain, address, fuzz, package)" >&2; exit 2 ;;
  esac
done
echo "== tools/test.sh: done ($(date -u +%H:%M:%S))"
if [ ${#failed[@]} -gt 0 ]; then
  echo "tools/test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
