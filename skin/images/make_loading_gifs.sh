#!/usr/bin/env bash
# Draws the two loading animations (loading.gif 48x48, print_loading.gif 64x64): eight dots on
# a circle, the leading one green and the trail fading, one step per frame.
set -euo pipefail
cd "$(dirname "$0")"
convert="$(command -pv convert)"
make_gif() {  # name size
  local name="$1" size="$2" frames=() tmp
  tmp="$(mktemp -d)"
  local c=$(( size / 2 )) r=$(( size * 36 / 100 )) dot=$(( size / 12 ))
  for i in $(seq 0 7); do
    local args=(-size "${size}x${size}" xc:white)
    for j in $(seq 0 7); do
      local age=$(( (i - j + 8) % 8 ))
      local alpha; alpha=$(awk -v a="$age" 'BEGIN { printf "%.2f", 1 - a * 0.115 }')
      local x y
      x=$(awk -v c="$c" -v r="$r" -v j="$j" 'BEGIN { printf "%.1f", c + r * sin(j * 3.14159265 / 4) }')
      y=$(awk -v c="$c" -v r="$r" -v j="$j" 'BEGIN { printf "%.1f", c - r * cos(j * 3.14159265 / 4) }')
      local ex; ex=$(awk -v x="$x" -v d="$dot" 'BEGIN { printf "%.1f", x + d }')
      args+=(-fill "rgba(114,180,84,$alpha)" -draw "circle $x,$y $ex,$y")
    done
    "$convert" "${args[@]}" "$tmp/f$i.png"
    frames+=("$tmp/f$i.png")
  done
  "$convert" -delay 10 -loop 0 "${frames[@]}" "$name"
  rm -rf "$tmp"
}
make_gif loading.gif 48
make_gif print_loading.gif 64
