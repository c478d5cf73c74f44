# Sourced by the test scripts: the two builds the suite runs in and the environment of each.
#   configure_and_build DIR [plain|asan]
#   sanitizer_env       (exports what the sanitizer build's tests run with)

configure_and_build() {
  local dir=$1 kind=$2
  local extra=(-DNEMBRA_BUILD_TESTS=ON -DNEMBRA_BUILD_BENCH=ON)
  [ "$kind" = asan ] && extra=(-DNEMBRA_BUILD_TESTS=ON -DNEMBRA_SANITIZE=ON -DNEMBRA_BUILD_BENCH=OFF)
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEMBRA_WERROR=ON "${extra[@]}"
  cmake --build "$dir"
}

# Any report fails the run; leaks inside Mesa, fontconfig and glibc are suppressed by name, the
# library's own are not. LeakSanitizer does not scan thread-local storage (use_tls=0): with this
# toolchain its walk over the dynamic TLS of the GL driver's threads reads bogus ranges now and then and
# crashes its tracer at exit, after the test has passed. Not scanning a root can only add reports (memory
# reachable from TLS alone looks leaked), never hide one; the one such report, glibc's own list of
# loaded objects, is suppressed by name.
sanitizer_env() {
  export ASAN_OPTIONS=abort_on_error=0:detect_leaks=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0:use_tls=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}
