#!/usr/bin/env bash
# Draws the dialogs' banner picture, ui/assets/tuftrun_banner.png: a furry
# torus beside the product's name. Deterministic (no random numbers, no time
# stamps in the file), so running it again gives the same bytes with the same
# tools: ImageMagick 6 and the DejaVu fonts (Debian: imagemagick,
# fonts-dejavu-core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/ui/assets/tuftrun_banner.png}
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
font_light=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
convert_bin=/usr/bin/convert
[ -x "$convert_bin" ] || convert_bin=convert
for f in "$font" "$font_light"; do
  [ -r "$f" ] || { echo "make-banner: missing font $f (install fonts-dejavu-core)" >&2; exit 1; }
done
command -v "$convert_bin" >/dev/null || { echo "make-banner: ImageMagick's convert is missing (install imagemagick)" >&2; exit 1; }

# 267 x 92 dialog units at twice the usual pixel density.
width=534
height=184
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fur strands on a tilted torus: for each point of the surface, a short
# stroke along the surface normal, seen from above at an angle. Strands are
# drawn back to front; the shade follows the normal's light side.
awk -v cx=432 -v cy=92 -v R=66 -v r=27 -v tilt=0.95 'BEGIN {
  pi = 3.14159265358979
  n = 0
  for (i = 0; i < 180; i++) {
    for (j = 0; j < 28; j++) {
      # A fixed jitter from the indices keeps the strands from lining up.
      jt = ((i * 7919 + j * 104729) % 97) / 97.0
      ju = ((i * 31337 + j * 7877) % 89) / 89.0
      t = 2 * pi * (i + jt) / 180
      u = 2 * pi * (j + ju) / 28
      # Point and normal of the torus, lying in the x-y plane ...
      nx = cos(u) * cos(t); ny = cos(u) * sin(t); nz = sin(u)
      px = (R + r * cos(u)) * cos(t); py = (R + r * cos(u)) * sin(t); pz = r * sin(u)
      # ... turned about the x axis towards the viewer.
      c = cos(tilt); s = sin(tilt)
      y2 = py * c - pz * s; z2 = py * s + pz * c
      ny2 = ny * c - nz * s; nz2 = ny * s + nz * c
      if (nz2 < -0.15) continue            # the far side is hidden
      len = 9 + 5 * jt
      x0 = cx + px; y0 = cy + y2 * 0.8
      x1 = x0 + nx * len; y1 = y0 + ny2 * len * 0.8 - nz2 * len * 0.5
      light = 0.35 + 0.65 * ((nx * -0.4 + ny2 * -0.3 + nz2 * 0.85) > 0 ? (nx * -0.4 + ny2 * -0.3 + nz2 * 0.85) : 0)
      if (light > 1) light = 1
      red = int(90 + 165 * light); green = int(45 + 120 * light * light); blue = int(20 + 40 * light)
      n++
      depth[n] = z2; line[n] = sprintf("stroke rgb(%d,%d,%d) line %.1f,%.1f %.1f,%.1f", red, green, blue, x0, y0, x1, y1)
    }
  }
  # Insertion order by depth, far strands first.
  for (a = 2; a <= n; a++) {
    d = depth[a]; l = line[a]; b = a - 1
    while (b >= 1 && depth[b] > d) { depth[b + 1] = depth[b]; line[b + 1] = line[b]; b-- }
    depth[b + 1] = d; line[b + 1] = l
  }
  print "stroke-width 1.6"
  print "stroke-linecap round"
  for (a = 1; a <= n; a++) print line[a]
}' > "$work/fur.mvg"

# Handed over as -draw arguments of a few hundred strands each: Debian's
# ImageMagick policy refuses "@file" arguments, and one argument has a size cap.
draws=()
chunk=""
count=0
while IFS= read -r primitive; do
  chunk+="$primitive "
  count=$((count + 1))
  if [ $count -ge 400 ]; then
    draws+=(-draw "$chunk")
    chunk="stroke-width 1.6 stroke-linecap round "
    count=0
  fi
done < "$work/fur.mvg"
[ -n "$chunk" ] && draws+=(-draw "$chunk")

"$convert_bin" -size ${width}x${height} gradient:'#10131c'-'#2b3142' \
  "${draws[@]}" \
  -font "$font" -pointsize 58 -fill '#f4d7a8' -annotate +28+98 'Tuftrun' \
  -font "$font_light" -pointsize 17 -fill '#b9c0d0' -annotate +31+130 'GPU stress test and benchmark' \
  -strip +set date:create +set date:modify -define png:exclude-chunks=date,time \
  "$out"
echo "make-banner: wrote $out"
