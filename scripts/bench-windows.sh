#!/usr/bin/env bash
# The demo's frame rate on Windows as a share of the Linux one, measured in the same run on the same X
# server: demo_frames built for Linux (Release) and cross-built for Windows (Release, mingw-w64), one
# after the other on a private Xvfb, the Windows one under Wine with llvmpipe behind its WGL.
# Usage: scripts/bench-windows.sh [FRAMES_PER_RUN]
# NEMBRA_BENCH_BUILD_DIR (default build-bench), NEMBRA_WINDOWS_BENCH_BUILD_DIR (default build-win-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-500}

scripts/setup.sh
linux=$(realpath -m "${NEMBRA_BENCH_BUILD_DIR:-build-bench}")
windows=$(realpath -m "${NEMBRA_WINDOWS_BENCH_BUILD_DIR:-build-win-bench}")
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEMBRA_BUILD_TESTS=OFF -DNEMBRA_BUILD_DEMO=ON \
  -DNEMBRA_BUILD_BENCH=ON >/dev/null
cmake --build "$linux" --target demo_frames >/dev/null

. scripts/xvfb.sh
. scripts/wine.sh
start_xvfb
start_wine "$windows"
# The image generator runs under Wine while building, so the build comes after the prefix.
cmake -S . -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DNEMBRA_BUILD_TESTS=OFF -DNEMBRA_BUILD_DEMO=ON -DNEMBRA_BUILD_BENCH=ON >/dev/null
cmake --build "$windows" --target demo_frames >/dev/null

echo "== Linux: demo_frames"
linux_out=$("$linux/bin/demo_frames" "$frames")
echo "$linux_out"
echo "== Windows, under Wine: demo_frames.exe"
windows_out=$(wine "$windows/bin/demo_frames.exe" "$frames" 2>/dev/null | tr -d '\r')
echo "$windows_out"

linux_fps=$(echo "$linux_out" | sed -n 's/^frames\/s \([0-9.]*\) .*/\1/p')
windows_fps=$(echo "$windows_out" | sed -n 's/^frames\/s \([0-9.]*\) .*/\1/p')
if [ -z "$linux_fps" ] || [ -z "$windows_fps" ]; then
  echo "a program did not report its frame rate" >&2
  exit 1
fi
awk -v w="$windows_fps" -v l="$linux_fps" \
  'BEGIN { printf "Windows (Wine) / Linux frame rate: %.1f / %.1f = %.2f\n", w, l, w / l }'
