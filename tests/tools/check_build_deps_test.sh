#!/usr/bin/env bash
# tools/check-build-deps.sh against a built tree: with the real package lists it
# passes; with a list that lacks a package the tree was built with, it fails and
# names the files and that package.
#   check_build_deps_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
top=$1
build=$2
lists=$(mktemp -d "${TMPDIR:-/tmp}/tuftrun-lists.XXXXXX")
trap 'rm -rf "$lists"' EXIT

"$top/tools/check-build-deps.sh" "$build" > "$lists/pass.out"

# The effect file's XML reader comes from libirrlicht-dev alone: no other
# listed package pulls it in.
cp "$top/tools/packages/test.list" "$lists/"
# (only that word: a line may name several packages)
sed -E 's/(^|[[:space:]])libirrlicht-dev([[:space:]]|$)/\1\2/' "$top/tools/packages/run.list" > "$lists/run.list"
if cmp -s "$top/tools/packages/run.list" "$lists/run.list"; then
  echo "FAIL: libirrlicht-dev is not in tools/packages/run.list" >&2
  exit 1
fi
if TUFTRUN_PACKAGE_LISTS=$lists "$top/tools/check-build-deps.sh" "$build" > "$lists/out" 2> "$lists/err"; then
  echo "FAIL: the check passed without libirrlicht-dev in the lists" >&2
  exit 1
fi
for expected in "/usr/include/irrlicht/irrXML.h comes from libirrlicht-dev" \
                "libIrrlicht.so comes from libirrlicht-dev"; do
  if ! grep -q -F "$expected" "$lists/err"; then
    echo "FAIL: expected '$expected' in:" >&2
    cat "$lists/err" >&2
    exit 1
  fi
done
# Nothing else is blamed.
if grep -v -F 'from libirrlicht-dev' "$lists/err"; then
  echo "FAIL: the lines above blame another package" >&2
  exit 1
fi
echo "ok: $(cat "$lists/pass.out")"
