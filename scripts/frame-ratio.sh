#!/usr/bin/env bash
# Runs demo_frames of a Linux build and demo_frames.exe of a Windows build one after the other on the
# current display (the Windows one under Wine, whose prefix and server the caller has set up) and prints
# both figures and their ratio. It measures; it passes or fails only on whether both programs reported.
# Usage: scripts/frame-ratio.sh LINUX_DEMO_FRAMES WINDOWS_DEMO_FRAMES_EXE [FRAMES_PER_RUN]
set -euo pipefail
linux_program=$1
windows_program=$2
frames=${3:-500}

echo "== Linux: demo_frames"
linux_out=$("$linux_program" "$frames")
echo "$linux_out"
echo "== Windows, under Wine: demo_frames.exe"
windows_out=$(wine "$windows_program" "$frames" 2>/dev/null | tr -d '\r')
echo "$windows_out"

linux_fps=$(echo "$linux_out" | sed -n 's/^frames\/s \([0-9.]*\) .*/\1/p')
windows_fps=$(echo "$windows_out" | sed -n 's/^frames\/s \([0-9.]*\) .*/\1/p')
if [ -z "$linux_fps" ] || [ -z "$windows_fps" ]; then
  echo "a program did not report its frame rate" >&2
  exit 1
fi
awk -v w="$windows_fps" -v l="$linux_fps" \
  'BEGIN { printf "Windows (Wine) / Linux frame rate: %.1f / %.1f = %.2f\n", w, l, w / l }'
