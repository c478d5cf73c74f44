# Sourced by the test scripts: the builds the suite runs in, each from its preset in CMakePresets.json.
#   configure_and_build PRESET DIR [ninja targets...]
#   run_tests PRESET DIR [ctest arguments...]   (the preset's environment: software GL, sanitizer options)

configure_and_build() {
  local preset=$1 dir=$2
  shift 2
  cmake --preset "$preset" -B "$dir" >/dev/null
  cmake --build "$dir" ${1:+--target "$@"}
}

run_tests() {
  local preset=$1 dir=$2
  shift 2
  ctest --preset "$preset" --test-dir "$dir" -j "$(nproc)" "$@"
}
