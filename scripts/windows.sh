#!/usr/bin/env bash
# Nembra on Windows, from Linux: cross-builds the library, the demo and the Windows test suites with
# mingw-w64 (cmake/mingw-w64.cmake), then on a private Xvfb with a Wine prefix of its own runs the
# suites through CTest (Wine is the cross build's emulator) and checks the installed package: the demo
# and the examples built against it, run and driven from outside (tests/package/windows.sh), and prints
# the demo's frame rate under Wine as a share of the Linux one (scripts/frame-ratio.sh).
# Usage: scripts/windows.sh [extra ctest arguments]
# NEMBRA_WINDOWS_BUILD_DIR (default build-win); NEMBRA_BUILD_DIR, the Linux build whose nembra-driver
# drives the windows (default build; configured here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
. scripts/builds.sh
linux=$(realpath -m "${NEMBRA_BUILD_DIR:-build}")
windows=$(realpath -m "${NEMBRA_WINDOWS_BUILD_DIR:-build-win}")
configure_and_build dev "$linux" nembra-driver demo_frames >/dev/null

. scripts/xvfb.sh
. scripts/wine.sh
start_xvfb
start_wine "$windows"

# Test discovery runs each suite under Wine while building, so the build comes after the prefix.
configure_and_build win "$windows"
ctest --test-dir "$windows" --output-on-failure -j "$(nproc)" "$@"
[ $# -eq 0 ] || exit 0
tests/package/windows.sh "$PWD" "$linux" "$windows"
# The demo's frame rate on both platforms in this run, on this display (figures only; see
# scripts/bench-windows.sh for Release builds on an idle machine).
scripts/frame-ratio.sh "$linux/bin/demo_frames" "$windows/bin/demo_frames.exe" 300
