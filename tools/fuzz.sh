#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) into ./build-fuzz (or $TUFTRUN_FUZZ_BUILD_DIR) and runs each for
# SECONDS (default 20) on a scratch copy of its seed corpus in
# tests/fuzz/corpus/<target>/ (with tests/fuzz/<target>.dict when there is
# one). Exits non-zero when a target fails to build,
# crashes, breaks one of its properties, leaks or times out; the input that
# did it is kept in <build>/artifacts/<target>/. Needs no display.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: tools/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
all_targets=(command_line timer_answer validation_answer effect_file server_data_line server_query)
targets=("${@:-${all_targets[@]}}")
build=${TUFTRUN_FUZZ_BUILD_DIR:-$top/build-fuzz}

"$top/tools/install-deps.sh" test
for tool in clang++-14 clang-14; do
  if ! command -v "$tool" >/dev/null; then
    echo "fuzz: $tool is missing (Debian package clang-14)" >&2
    exit 1
  fi
done

. "$top/tools/compiler-cache.sh"
compiler_cache_setup "$top"
cmake -S "$top" -B "$build" -G Ninja "${compiler_cache_options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DTUFTRUN_FUZZ=ON -DTUFTRUN_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j "${TUFTRUN_FUZZ_JOBS:-2}" fuzzers
# clang's runtime archives are the files a machine most often has by accident.
"$top/tools/check-build-deps.sh" "$build"

# The effect file target writes every input to a file: on a RAM disk that is
# several times faster.
run_tmp=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  run_tmp=/dev/shm
fi
scratch=$(mktemp -d "$run_tmp/tuftrun-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0
summary=()
for target in "${targets[@]}"; do
  program="$build/fuzzers/${target}_fuzzer"
  if [ ! -x "$program" ]; then
    summary+=("$target: FAILED (no such fuzz target)")
    failed=1
    continue
  fi
  # The seeds are copied: libFuzzer adds what it finds to the corpus it runs on.
  corpus="$scratch/$target"
  mkdir -p "$corpus"
  cp -r "$top/tests/fuzz/corpus/$target/." "$corpus/"
  artifacts="$build/artifacts/$target"
  mkdir -p "$artifacts"
  log="$build/artifacts/$target.log"
  extra=()
  if [ -f "$top/tests/fuzz/$target.dict" ]; then
    extra+=("-dict=$top/tests/fuzz/$target.dict")
  fi
  echo "fuzz: $target for ${seconds}s"
  status=0
  (cd "$scratch" && TMPDIR="$run_tmp" "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -workers=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${extra[@]}" "$corpus") >"$log" 2>&1 || status=$?
  done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1 || true)
  if [ "$status" -eq 0 ] && [ -n "$done_line" ]; then
    runs=$(sed -E 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1/' <<<"$done_line")
    took=$(sed -E 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\2/' <<<"$done_line")
    summary+=("$target: ok, $runs runs in $took s")
  else
    failed=1
    artifact=$(grep -oE "Test unit written to [^ ]+" "$log" | tail -n 1 | sed 's/^Test unit written to //' || true)
    reason=$(grep -m1 -E "ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:|fuzz property broken" "$log" || true)
    summary+=("$target: FAILED (exit $status) ${reason:-see log}; input: ${artifact:-none}; log: $log")
    tail -n 40 "$log" >&2
  fi
done

echo
for line in "${summary[@]}"; do
  echo "$line"
done
exit "$failed"
