#!/usr/bin/env bash
# Builds Nembra and runs every test (under private Xvfb servers that the tests start themselves).
# A full run (no arguments) then builds and runs the whole suite again with AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzzes every parser for a minute each, runs the unit tests that need
# no GL under valgrind (any report fails the run), and cross-builds for Windows and runs the Windows
# suites, the demo and the examples under Wine.
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
. scripts/builds.sh
build=$(realpath -m "${NEMBRA_BUILD_DIR:-build}")
configure_and_build dev "$build"
# The preset's environment: Mesa's software rasteriser; a GPU driver is never needed for the tests.
run_tests dev "$build" "$@"
[ $# -eq 0 ] || exit 0

# The figures of the long runs: the soak's readings and the storm's rounds.
grep -h '^\(soak\|storm\): ' "$build/Testing/Temporary/LastTest.log" || true
# The demo's frame rate on Wayland as a share of X11's, on this machine in this run (a figure, not a test).
scripts/wayland-ratio.sh "$build/bin/demo_frames" 100

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails
# it. The soak is shortened there (the preset's NEMBRA_SOAK_FRAMES): it looks for growth, which the
# first pass has measured, while here the sanitizers watch every frame. docs/developing.md says why the
# preset's sanitizer options are what they are.
asan=$(realpath -m "${NEMBRA_ASAN_BUILD_DIR:-build-asan}")
configure_and_build asan "$asan"
run_tests asan "$asan"

# Every parser fuzzed for a minute from its seeds (clang, build-fuzz/); a crash fails the run.
fuzz/run.sh 60 "$(realpath -m "${NEMBRA_FUZZ_BUILD_DIR:-build-fuzz}")"

# The unit tests that need no GL, under valgrind's memcheck (build-vg/).
scripts/valgrind.sh "$(realpath -m "${NEMBRA_VALGRIND_BUILD_DIR:-build-vg}")"

# Windows: the cross build, its suites under Wine, the installed package's demo and examples.
NEMBRA_BUILD_DIR=$build scripts/windows.sh
