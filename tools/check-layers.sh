#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder above it. The
# layers, lowest first: platform, engine, records, ui, scores, thermal, bench,
# app. Each folder may include itself and the folders listed for it. The score
# server is a program of its own: it may share records and platform, and no
# layer of the client may include it.
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

declare -A allowed=(
  [platform]="platform"
  [engine]="engine platform"
  [records]="records platform"
  [ui]="ui records engine platform"
  [scores]="scores ui records engine platform"
  [thermal]="thermal records engine platform"
  [bench]="bench thermal scores ui records engine platform"
  [app]="app bench thermal scores ui records engine platform"
  [server]="server records platform"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    [ "$target" = "$text" ] && continue # an include without a folder
    [ -d "$target" ] || continue        # a library's own header folder
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file:$line: $folder/ must not include $target/ ($text)"
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" || true)
done
[ $status -eq 0 ] && echo "Includes run one way."
exit $status
