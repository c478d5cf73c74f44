#!/usr/bin/env bash
# Builds every example the way a user does, against Nembra installed into a temporary prefix: as a
# CMake project with find_package(Nembra), and with one g++ line and pkg-config; both against the
# static library of the build under test and against a shared build of the library made here. Runs
# each program under a private Xvfb (and, when the library has its Wayland backend, under a private
# sway) and checks what a user sees: the torus, the text, the window cut
# to a disk with a button whose click the program reports; Escape ends each with exit code 0. Checks
# the shared library's SONAME and that it exports nembra's names only.
# Arguments: the source tree, the build tree of the Nembra being tested.
set -euo pipefail
source_dir=$1
build_dir=$2
driver="$build_dir/bin/nembra-driver"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags=(-Wall -Wextra -Werror)
examples=(cartoon_torus shaped_buttons outline_text)

fail() {
  echo "examples: $*" >&2
  exit 1
}

# The two installs: the static library of this build, and a shared one built from the same sources.
cmake --install "$build_dir" --prefix "$work/static" >/dev/null
(cd "$source_dir" && cmake --preset shared -B "$work/shared-build" >/dev/null)
cmake --build "$work/shared-build" >/dev/null
cmake --install "$work/shared-build" --prefix "$work/shared" >/dev/null

libdir=$(find "$work/shared" -name 'libnembra.so.*.*' -printf '%h\n' | head -n 1)
so=$(ls "$libdir"/libnembra.so.*.*)
soname=$(readelf -d "$so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libnembra.so.1 ] || fail "SONAME is \"$soname\", not libnembra.so.1"
# Every defined dynamic symbol is one of nembra's public names (none of the stand-in's inner parts).
exported=$(nm -D --defined-only -C "$so" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }')
count=$(echo "$exported" | wc -l)
inner=$(echo "$exported" | grep -Ev '^nembra::' || true)
[ -z "$inner" ] || fail "the shared library exports names outside nembra::: $(echo "$inner" | head -n 5)"
internal=$(echo "$exported" | grep -E 'nembra::desktop::(x11|wayland|model|bmp|rgn|curfile|files|outline)::' || true)
[ -z "$internal" ] || fail "the shared library exports the stand-in's inner names: $(echo "$internal" | head -n 5)"
echo "examples: $so, SONAME $soname, $count exported names, all nembra::"

# Each example four ways: {static, shared} x {find_package, pkg-config}.
for kind in static shared; do
  prefix=$work/$kind
  pcdir=$(dirname "$(find "$prefix" -name nembra.pc | head -n 1)")
  static_flag=()
  [ "$kind" = static ] && static_flag=(--static)
  for example in "${examples[@]}"; do
    cmake -S "$source_dir/examples/$example" -B "$work/$kind-cmake-$example" -G Ninja \
      -DCMAKE_PREFIX_PATH="$prefix" "-DCMAKE_CXX_FLAGS=${flags[*]}" >/dev/null
    cmake --build "$work/$kind-cmake-$example" >/dev/null
    mkdir -p "$work/$kind-pc-$example"
    # shellcheck disable=SC2046 # pkg-config's words are meant to split
    g++ "${flags[@]}" "$source_dir/examples/$example/main.cpp" -o "$work/$kind-pc-$example/$example" \
      $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs "${static_flag[@]}" nembra)
  done
done
echo "examples: ${#examples[@]} examples built 4 ways each"

. "$source_dir/scripts/xvfb.sh"
start_xvfb
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT

. "$source_dir/tests/package/run_example.sh"

for kind in static shared; do
  for way in cmake pc; do
    dir=$work/$kind-$way
    export LD_LIBRARY_PATH=$libdir # for the shared pkg-config builds, which have no run path
    run_example "$dir-cartoon_torus/cartoon_torus" "Nembra: cartoon torus" 334c7f 20000 "" "$work/out"
    run_example "$dir-outline_text/outline_text" "Nembra: outline text" 0d0d1a 22000 "" "$work/out"
    run_example "$dir-shaped_buttons/shaped_buttons" "Nembra: shaped window" 1a1a26 3000 check_shaped "$work/out"
    lines_of "$work/out" | grep -q '^button 96x32$' && lines_of "$work/out" | grep -q '^1 clicks$' ||
      fail "shaped_buttons ($kind, $way): $(cat "$work/out")"
    echo "examples: $kind library, $way: all ran, showed their pictures and ended with exit code 0"
  done
done

# The same programs on Wayland, when the library has that backend: a private sway, as a desktop runs
# it (the compositor frames and places the windows), with DISPLAY gone.
if grep -q wayland-client "$(find "$work/static" -name nembra.pc | head -n 1)"; then
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  unset DISPLAY
  . "$source_dir/scripts/sway.sh"
  start_sway
  # A keyboard and a pointer on the seat for the whole run: each driver command's own come and go, and
  # a program that lost the keyboard in between would get the next key as one already held.
  "$driver" hold &
  hold_pid=$!
  trap 'kill $hold_pid $sway_pid 2>/dev/null; wait $sway_pid 2>/dev/null; rm -rf "$sway_dir" "$work"' EXIT
  for kind in static shared; do
    for way in cmake pc; do
      dir=$work/$kind-$way
      export LD_LIBRARY_PATH=$libdir
      run_example "$dir-cartoon_torus/cartoon_torus" "Nembra: cartoon torus" 334c7f 20000 "" "$work/out"
      run_example "$dir-outline_text/outline_text" "Nembra: outline text" 0d0d1a 22000 "" "$work/out"
      run_example "$dir-shaped_buttons/shaped_buttons" "Nembra: shaped window" 1a1a26 3000 check_shaped "$work/out"
      lines_of "$work/out" | grep -q '^button 96x32$' && lines_of "$work/out" | grep -q '^1 clicks$' ||
        fail "shaped_buttons on Wayland ($kind, $way): $(cat "$work/out")"
      echo "examples: $kind library, $way, on Wayland: all ran, showed their pictures and ended with exit code 0"
    done
  done
fi
