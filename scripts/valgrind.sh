#!/usr/bin/env bash
# Builds the unit tests that open no GL window or context (in BUILD_DIR, default build-vg) and runs
# them under valgrind's memcheck: any memory error or definite leak fails the run. GL is left out
# because Mesa's llvmpipe under valgrind is very slow and its JIT noisy; tests that use the X server
# without GL are in. Each suite runs as one process; its private Xvfb and the programs the tests
# start (the image generator, death-test re-runs) are children and are not traced. Suppressions,
# only for system libraries, are in tests/sanitizer/valgrind.supp.
# Usage: scripts/valgrind.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build=$(realpath -m "${1:-build-vg}")

# Suite and gtest filter: the parts of the mixed suites that need no GL window.
runs=(
  "region_test *"
  "bmp_test *"
  "bitmaps_test *"
  "cursor_test CursorFile.*:FileCursor.*"
  "images_test *"
  "msgbox_test *"
  "statusbar_test *"
  "text_test *Flattening.*:Cp1252.*"
  "texture_test SwapRgb.*"
  "state_test WindowSetting.*"
  "driver_test *"
)
replays=(bmp_replay curfile_replay region_replay)

# msgbox_test runs the message-box probe.
targets=(curfile_seeds region_seeds nembra-msgbox-probe "${replays[@]}")
for run in "${runs[@]}"; do targets+=("${run%% *}"); done
. scripts/builds.sh
configure_and_build vg "$build" "${targets[@]}"

seeds=$build/fuzz/seeds
"$build/bin/curfile_seeds" "$seeds/curfile" tests/data/bmpsuite
"$build/bin/region_seeds" "$seeds/region"
declare -A replay_inputs=(
  [bmp_replay]="tests/data/bmpsuite tests/data/fuzz/bmp"
  [curfile_replay]="$seeds/curfile tests/data/fuzz/curfile"
  [region_replay]="$seeds/region tests/data/fuzz/region"
)

export LIBGL_ALWAYS_SOFTWARE=1
logs=$build/valgrind
mkdir -p "$logs"
memcheck=(valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite
  --show-leak-kinds=definite --trace-children=no --child-silent-after-fork=yes --num-callers=40
  --suppressions="$PWD/tests/sanitizer/valgrind.supp")

failed=()
start=$SECONDS
check() { # name, command...
  local name=$1 began=$SECONDS
  shift
  if "${memcheck[@]}" "$@" >"$logs/$name.log" 2>&1; then
    echo "valgrind: $name clean ($((SECONDS - began)) s)"
  else
    echo "valgrind: $name FAILED ($((SECONDS - began)) s), log $logs/$name.log:"
    grep -E '^==[0-9]+== |\[  FAILED  \]' "$logs/$name.log" | head -n 80 || true
    failed+=("$name")
  fi
}
for run in "${runs[@]}"; do
  suite=${run%% *}
  check "$suite" "$build/bin/$suite" --gtest_filter="${run#* }"
done
for replay in "${replays[@]}"; do
  # shellcheck disable=SC2086 # the list of inputs is split on purpose
  check "$replay" "$build/bin/$replay" ${replay_inputs[$replay]}
done
echo "valgrind: $(( ${#runs[@]} + ${#replays[@]} )) programs in $((SECONDS - start)) s"
[ ${#failed[@]} -eq 0 ] || { echo "valgrind: failures in ${failed[*]}"; exit 1; }
