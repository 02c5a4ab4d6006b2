#!/usr/bin/env bash
# Builds the project with a sanitizer into a tree of its own and runs the tests
# there: the integration tests start the sanitized program and score server,
# and a report from any of them (children included) fails the test.
#
#   tools/sanitize.sh [address|thread] [ctest arguments...]
#
# address (default): AddressSanitizer, LeakSanitizer and UndefinedBehavior-
#   Sanitizer, the whole suite, in build-asan/.
# thread: ThreadSanitizer, the tests that run two threads or more at once (the
#   render loop, the program's runs under Xvfb with their rendering thread, the
#   score server under concurrent requests, sockets, the scheduler, the
#   temperature log's writer), in build-tsan/.
#
# Suppressions for libraries outside the project: tools/sanitizers/*.supp.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-address}
[ $# -gt 0 ] && shift
case "$kind" in
  address) build=${TUFTRUN_ASAN_BUILD_DIR:-$top/build-asan} ;;
  thread) build=${TUFTRUN_TSAN_BUILD_DIR:-$top/build-tsan} ;;
  *) echo "usage: $0 [address|thread] [ctest arguments...]" >&2; exit 2 ;;
esac

"$top/tools/install-deps.sh" test
# -O1 keeps the instrumented tests fast enough; -g1 (line tables only) keeps
# the reports' file names and line numbers at a fraction of the build time.
# The test hooks stay in: the suite drives the program through them.
. "$top/tools/compiler-cache.sh"
compiler_cache_setup "$top"
cmake -S "$top" -B "$build" -G Ninja "${compiler_cache_options[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DTUFTRUN_SANITIZE="$kind" >/dev/null

cd "$build"
jobs=${TUFTRUN_TEST_JOBS:-2}
if [ "$kind" = address ]; then
  ninja
  ctest --output-on-failure --timeout 600 -j "$jobs" "$@"
else
  ninja tuftrun tuftrun-score-server test_platform test_scores test_thermal test_bench test_integration test_server \
    test_sanitizers
  # Suites whose tests run threads of their own (the scheduler, sockets against
  # a serving thread, the temperature log's writer), every run of the program
  # (rendering thread beside the GUI thread), the server under concurrent
  # requests, and the bench suite's render loop, soak and screenshot requests.
  status=0
  ctest --output-on-failure --timeout 900 -j "$jobs" -L '^(sanitizers|platform|scores|thermal|integration|server)$' \
    "$@" || status=$?
  ctest --output-on-failure --timeout 900 -j "$jobs" -L '^bench$' -R 'LoopFixture|StabilitySoak|Screenshot' \
    "$@" || status=$?
  exit $status
fi
