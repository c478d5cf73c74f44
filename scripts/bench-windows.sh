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
. scripts/builds.sh
configure_and_build bench "$linux" demo_frames >/dev/null

. scripts/xvfb.sh
. scripts/wine.sh
start_xvfb
start_wine "$windows"
# The image generator runs under Wine while building, so the build comes after the prefix.
configure_and_build win-bench "$windows" demo_frames >/dev/null

scripts/frame-ratio.sh "$linux/bin/demo_frames" "$windows/bin/demo_frames.exe" "$frames"
