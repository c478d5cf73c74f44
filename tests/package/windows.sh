#!/usr/bin/env bash
# The Windows package as a user gets it: installs the cross build into a temporary prefix, checks the
# demo and its six images are there, builds every example against it with find_package(Nembra) and
# the same toolchain (warnings as errors), and runs the demo and the examples under Wine, driven from
# outside: the demo's question answered No, its four columns drawn, Escape ending it with exit code 0
# (also with a missing and a truncated image, which it names); with no display, its message and exit
# code 1; the examples as on Linux (the torus, the text, the window cut to a disk whose button reports a click).
# Needs a display and a Wine prefix (scripts/windows.sh sets them up).
# Arguments: the source tree, a Linux build tree (for nembra-driver), the Windows build tree.
set -euo pipefail
source_dir=$1
linux_build=$2
windows_build=$3
driver="$linux_build/bin/nembra-driver"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runner=wine
# Wine's X11 driver says this on every focus query under a server without a window manager.
stderr_noise='^XGetInputFocus returned the focused window of 1\. This is likely a bug in the X server\.$'

fail() {
  echo "windows package: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$windows_build" --prefix "$prefix" >/dev/null
for file in include/nembra/nembra.h lib/libnembra.a lib/cmake/Nembra/NembraConfig.cmake bin/nembra-demo.exe \
  bin/{stoneblocks,pietre,gray11}{,_bmap}.bmp; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done

examples=(cartoon_torus shaped_buttons outline_text)
for example in "${examples[@]}"; do
  cmake -S "$source_dir/examples/$example" -B "$work/build-$example" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror" >/dev/null
  cmake --build "$work/build-$example" >/dev/null
done
echo "windows package: installed; ${#examples[@]} examples built with find_package(Nembra)"

. "$source_dir/tests/package/run_example.sh"

title="Dimostrazione di FX_TextureBumpMap e FX_Cartoon"

# Runs the demo of FOLDER from an empty working folder (it finds its images beside itself), answers No,
# waits until it draws its columns (the wall's grey fills much of the window and the cartoon columns'
# black outlines show), keeps the screenshot as SHOT, and ends it with Escape. Leaves its standard
# error, without Wine's own lines, in $work/demo.said; fails unless it ends with exit code 0.
run_demo() {
  local folder=$1 shot=$2 drawn=0 wall=0 outline=0 total=0 status=0
  rm -rf "$work/empty" && mkdir "$work/empty"
  (cd "$work/empty" && exec wine "$folder/nembra-demo.exe") >"$work/demo.out" 2>"$work/demo.err" </dev/null &
  local demo=$!
  "$driver" wait-window "Video!" 60 >/dev/null || fail "the demo asked no question"
  "$driver" focus "Video!"
  "$driver" key n
  "$driver" wait-window "$title" 60 >/dev/null || fail "no demo window: $(cat "$work/demo.err")"
  for _ in $(seq 240); do
    "$driver" screenshot "$title" "$work/demo.png"
    read -r wall total < <("$driver" count-colour "$work/demo.png" 989898 3)
    read -r outline _ < <("$driver" count-colour "$work/demo.png" 000000 12)
    if [ "$wall" -gt $((total / 4)) ] && [ "$outline" -gt 1000 ]; then
      drawn=1
      break
    fi
    sleep 0.25
  done
  [ "$drawn" = 1 ] || { kill "$demo"; fail "the demo drew no columns: $wall wall and $outline outline pixels of $total"; }
  cp "$work/demo.png" "$shot"
  "$driver" focus "$title"
  "$driver" key Escape
  wait "$demo" || status=$?
  [ "$status" = 0 ] || fail "the demo ended with exit code $status: $(cat "$work/demo.err")"
  lines_of "$work/demo.err" | grep -Ev "$stderr_noise" >"$work/demo.said" || true
  echo "$wall wall and $outline outline pixels of $total"
}

seen=$(run_demo "$prefix/bin" "$windows_build/nembra-demo-windows.png")
[ ! -s "$work/demo.said" ] || fail "the demo wrote to stderr: $(cat "$work/demo.said")"
echo "windows package: the demo drew its columns ($seen) and ended with exit code 0; screenshot:" \
  "$windows_build/nembra-demo-windows.png"

# A missing and a truncated image: the demo names each with the loader's reason, as on Linux, and draws on.
cp -r "$prefix/bin" "$work/faulty"
rm "$work/faulty/gray11.bmp"
truncate -s $(($(stat -c %s "$work/faulty/pietre_bmap.bmp") / 2)) "$work/faulty/pietre_bmap.bmp"
seen=$(run_demo "$work/faulty" "$work/faulty.png")
# The one it found is named by the path it read (beside the program), the missing one by its name.
said=$(sort -u "$work/demo.said")
[ "$(echo "$said" | wc -l)" = 2 ] &&
  echo "$said" | grep -qFx 'nembra: cannot load image "gray11.bmp": cannot open: No such file or directory' &&
  echo "$said" | grep -qx 'nembra: cannot load image "Z:.*\\faulty\\pietre_bmap\.bmp": truncated pixel data' ||
  fail "with a missing and a truncated image the demo said: $said"
echo "windows package: with a missing and a truncated image the demo named both, drew its columns ($seen) and" \
  "ended with exit code 0"

run_example "$work/build-cartoon_torus/cartoon_torus.exe" "Nembra: cartoon torus" 334c7f 20000 "" "$work/out"
run_example "$work/build-outline_text/outline_text.exe" "Nembra: outline text" 0d0d1a 22000 "" "$work/out"
run_example "$work/build-shaped_buttons/shaped_buttons.exe" "Nembra: shaped window" 1a1a26 3000 check_shaped "$work/out"
lines_of "$work/out" | grep -q '^button 96x32$' && lines_of "$work/out" | grep -q '^1 clicks$' || fail "shaped_buttons: $(cat "$work/out")"
echo "windows package: every example ran, showed its picture and ended with exit code 0"

# No display: the library's message on standard error and exit code 1, at once.
status=0
(cd "$work/empty" && env -u DISPLAY wine "$prefix/bin/nembra-demo.exe") >/dev/null 2>"$work/nodisplay.err" </dev/null ||
  status=$?
said=$(lines_of "$work/nodisplay.err" | grep -Ev "$stderr_noise" || true)
[ "$status" = 1 ] && [ "$said" = "Error: Impossibile creare la finestra per la rispettiva applicazione!" ] ||
  fail "with no display the demo ended with exit code $status, saying: $said"
echo "windows package: with no display the demo said why and ended with exit code 1"
