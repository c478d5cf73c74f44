#!/usr/bin/env bash
# The whole suite, run after run, on a machine kept busy: stress-ng holds every core at full load
# while CTest runs the plain build and then the AddressSanitizer + UBSan build (the same builds as
# scripts/test.sh). Each run prints, per build, how many tests passed and the names of those that
# failed; the script fails if any did. A test that fails only under load waits for a time instead of
# a condition, or a deadline of its is too short: that is a fault to mend, not to retry.
# Usage: scripts/test-under-load.sh [RUNS]   (default 5)
# NEMBRA_LOAD_CPUS: stress-ng workers (default: one per core). NEMBRA_SOAK_FRAMES: the soak's length
# (default 10,000 here: its 100,000 frames take half an hour per run on a loaded 2-core machine, and
# the plain run of scripts/test.sh measures them).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

scripts/setup.sh
if ! command -v stress-ng >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends stress-ng
fi
. scripts/builds.sh
plain=$(realpath -m "${NEMBRA_BUILD_DIR:-build}")
asan=$(realpath -m "${NEMBRA_ASAN_BUILD_DIR:-build-asan}")
configure_and_build dev "$plain" >/dev/null
configure_and_build asan "$asan" >/dev/null
export NEMBRA_SOAK_FRAMES=${NEMBRA_SOAK_FRAMES:-10000}

stress-ng --cpu "${NEMBRA_LOAD_CPUS:-$(nproc)}" --quiet &
hog=$!
trap 'kill "$hog" 2>/dev/null || true' EXIT

logs=$(mktemp -d)
failed=0
for run in $(seq 1 "$runs"); do
  for kind in dev asan; do
    dir=$plain
    [ "$kind" = asan ] && dir=$asan
    log=$logs/run$run-$kind.log
    start=$(date +%s)
    status=0
    run_tests "$kind" "$dir" >"$log" 2>&1 || status=$?
    total=$(sed -n 's/.*tests passed, [0-9]* tests\? failed out of \([0-9]*\)/\1/p' "$log" | tail -n 1)
    names=$(sed -n '/The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\) (.*/\1/p' "$log" | tr '\n' ' ')
    count=$(echo "$names" | wc -w)
    echo "run $run, $kind build: $(( ${total:-0} - count )) of ${total:-?} passed in $(( $(date +%s) - start )) s${names:+; failed: $names}"
    if [ "$status" -ne 0 ]; then
      failed=1
      echo "  log: $log"
    fi
  done
done
exit "$failed"
