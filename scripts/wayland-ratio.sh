#!/usr/bin/env bash
# The demo's frame rate on Wayland as a share of its frame rate on X11, measured in one run: the same
# demo_frames on a private sway and on a private Xvfb, three times each, interleaved, and the medians
# compared. It measures; it passes or fails only on whether every run reported.
# Usage: scripts/wayland-ratio.sh DEMO_FRAMES [FRAMES_PER_RUN]
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "$1")
frames=${2:-300}
. scripts/xvfb.sh
start_xvfb
. scripts/sway.sh
start_sway
# Each start set its own exit trap; both servers stop when the script ends.
trap 'kill $sway_pid $xvfb_pid 2>/dev/null; rm -rf "'"$sway_dir"'"' EXIT

fps() { sed -n 's/^frames\/s \([0-9.]*\) .*/\1/p'; }
x11=() wayland=()
for round in 1 2 3; do
  x11+=("$(NEMBRA_PLATFORM=x11 "$program" "$frames" | fps)")
  wayland+=("$(NEMBRA_PLATFORM=wayland "$program" "$frames" | fps)")
  echo "round $round: X11 ${x11[-1]} frames/s, Wayland ${wayland[-1]} frames/s"
done
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
x=$(median "${x11[@]}")
w=$(median "${wayland[@]}")
if [ -z "$x" ] || [ -z "$w" ]; then
  echo "a run did not report its frame rate" >&2
  exit 1
fi
awk -v w="$w" -v x="$x" 'BEGIN { printf "Wayland / X11 frame rate: %.1f / %.1f = %.2f\n", w, x, w / x }'
