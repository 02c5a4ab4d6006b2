#!/usr/bin/env bash
# The CPU cost of the program's own code per frame: instructions spent inside
# the tuftrun binary itself (not in libGL, Qt or libc), as callgrind counts
# them, for a run of LONG frames minus a run of SHORT frames, divided by the
# difference. Start-up and shut-down cancel out; what remains is the frame.
#
#   tools/perframe-cost.sh [--top N] [BINARY]
#
# BINARY defaults to build/tuftrun. --top N also lists the N costliest
# functions of the binary per frame (same difference). Runs at 64x48 under a
# private Xvfb with llvmpipe's worker threads off (LP_NUM_THREADS=0), so the
# driver's threads do not blur the count. With PERFRAME_KEEP=DIR the two
# callgrind files are kept there for callgrind_annotate.
#
# Under callgrind a frame takes more than a second, so the overlay's FPS and
# time lines change every frame and are laid out anew each time; at full
# speed they change about once a second. That layout (a few thousand
# instructions) is part of the figure printed here.
set -euo pipefail

top=0
if [ "${1:-}" = "--top" ]; then
  top=$2
  shift 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$here/build/tuftrun}
short=${PERFRAME_SHORT:-4}
long=${PERFRAME_LONG:-12}

for tool in valgrind callgrind_annotate Xvfb; do
  command -v "$tool" >/dev/null || { echo "perframe-cost: $tool is missing" >&2; exit 2; }
done
[ -x "$binary" ] || { echo "perframe-cost: no binary at $binary" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ -n "${PERFRAME_KEEP:-}" ]; then
    mkdir -p "$PERFRAME_KEEP" && cp "$work"/callgrind.* "$PERFRAME_KEEP"/ 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private server on a free display number; -noreset so that it survives
# the gap between the two runs.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 320x240x24 -noreset -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=
read -r -t 20 display <"$work/displayfd" || true
[ -n "$display" ] || { echo "perframe-cost: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }

# Instructions of the binary's own object, per function, for a run of $1 frames.
profile() {
  local frames=$1 out=$work/callgrind.$1
  DISPLAY=:$display LP_NUM_THREADS=0 valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$binary" /nogui /unattended /noscore /quiet /width=64 /height=48 /max_frames="$frames" \
    >"$work/run.$frames.log" 2>&1 || { echo "perframe-cost: run of $frames frames failed" >&2;
                                       tail -20 "$work/run.$frames.log" >&2; exit 2; }
  # Lines read "1,234 (0.5%)  file:function [object]"; keep the binary's.
  callgrind_annotate --inclusive=no --threshold=100 "$out" |
    awk -v obj="[$(readlink -f "$binary")]" '
      index($0, obj) {
        n = $1; gsub(",", "", n)
        name = $0; sub(/^ *[0-9,]+ *(\([^)]*\))? */, "", name); sub(/ *\[[^]]*\] *$/, "", name)
        print n "\t" name
      }' >"$work/functions.$frames"
}

profile "$short"
profile "$long"

# Per function: long run minus short run.
awk -F'\t' '
  FNR == NR { s[$2] += $1; next }
  { l[$2] += $1 }
  END {
    for (f in l) print l[f] - s[f] "\t" f
    for (f in s) if (!(f in l)) print -s[f] "\t" f
  }' "$work/functions.$short" "$work/functions.$long" | sort -t$'\t' -k1,1nr >"$work/difference"

frames=$((long - short))
awk -F'\t' -v frames="$frames" -v short="$short" -v long="$long" '
  { total += $1 }
  END { printf "instructions per frame in the binary: %d  ((%d frames - %d frames) / %d)\n",
               total / frames, long, short, frames }' "$work/difference"
if [ "$top" -gt 0 ]; then
  head -n "$top" "$work/difference" | awk -F'\t' -v frames="$frames" '{ printf "%10d  %s\n", $1 / frames, $2 }'
fi
