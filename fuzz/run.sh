#!/bin/sh
# Builds the fuzzers with clang (in BUILD_DIR, default build-fuzz in the repository) and runs each
# named one (default: all) for SECONDS (default 60) in turn from its seeds: bmp_fuzz from every BMP
# corpus file and the RLE and 64-bit files bmp_seeds writes, curfile_fuzz from the .ico/.cur/.ani files curfile_seeds writes and the BMP corpus
# wrapped as icon and cursor entries, region_fuzz from the programs region_seeds writes. The working
# corpora and any crash inputs stay in BUILD_DIR for the next run. Each harness ends with one line:
# its executions, its corpus size, and whether it found a crash, with the input's path; any crash (or
# leak, timeout, out-of-memory) fails the run, after the other harnesses have had their turn.
#   fuzz/run.sh [SECONDS] [BUILD_DIR] [HARNESS...]
# An input running longer than NEMBRA_FUZZ_TIMEOUT seconds (default 60) counts as a hang; a niced run
# on a busy machine needs more.
# A crash input worth keeping goes to tests/data/fuzz/<name>/, where the replay tests run it.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$repo/build-fuzz}
[ $# -gt 2 ] && shift 2 || set --
harnesses=${*:-bmp_fuzz curfile_fuzz region_fuzz}
for harness in $harnesses; do
  case $harness in
    bmp_fuzz | curfile_fuzz | region_fuzz) ;;
    *) echo "run.sh: unknown harness $harness" >&2; exit 2 ;;
  esac
done
(cd "$repo" && cmake --preset fuzz -B "$build" >/dev/null)
# shellcheck disable=SC2086 # the list is split on purpose
cmake --build "$build" -j 2 --target $harnesses bmp_seeds curfile_seeds region_seeds

failed=0
summary=""
for harness in $harnesses; do
  name=${harness%_fuzz}
  corpus=$build/fuzz-corpus/$name
  artifacts=$build/fuzz-artifacts/$name/
  log=$build/fuzz-logs/$name.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  max_len=65536
  case $harness in
    bmp_fuzz) cp "$repo"/tests/data/bmpsuite/*/*.bmp "$corpus"/ && "$build/bin/bmp_seeds" "$corpus" ;;
    curfile_fuzz) "$build/bin/curfile_seeds" "$corpus" "$repo/tests/data/bmpsuite" ;;
    region_fuzz) "$build/bin/region_seeds" "$corpus"; max_len=512 ;; # longer inputs only add ignored bytes
  esac
  echo "== $harness for ${seconds}s (log: $log)"
  status=0
  "$build/bin/$harness" -max_total_time="$seconds" -max_len="$max_len" -timeout="${NEMBRA_FUZZ_TIMEOUT:-60}" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" >"$log" 2>&1 || status=$?
  grep '^stat::' "$log" || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  files=$(find "$corpus" -type f | wc -l)
  # libFuzzer also writes its slowest input (slow-unit-*) that way; that one is only a note.
  crash=$(sed -n 's/.*Test unit written to //p' "$log" | grep -v '/slow-unit-' | tail -n 1 || true)
  if [ "$status" -ne 0 ] || [ -n "$crash" ]; then
    failed=1
    grep -E '^(==[0-9]+== *ERROR|SUMMARY|[a-z]+_fuzz: )' "$log" | head -n 10
    line="$harness: ${runs:-?} executions, corpus $files files, CRASH (exit $status): ${crash:-see $log}"
  else
    line="$harness: ${runs:-?} executions, corpus $files files, no crash"
  fi
  summary="$summary$line
"
done
printf '== fuzzing for %ss each\n%s' "$seconds" "$summary"
exit "$failed"
