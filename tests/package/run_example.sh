# Sourced by the package checks: runs an example program and checks what a user sees. Needs
# source_dir, work, driver (nembra-driver) and a fail function; runner, when set, is the command the
# program runs under (wine) and stderr_noise a pattern of lines on standard error that are the
# runner's own, not the program's.

# The lines of a program's output file, a Windows program's CR LF line ends read as LF.
lines_of() { tr -d '\r' <"$1"; }

# Runs PROGRAM (its stdout to OUT) until its window TITLE shows a picture with at least MIN pixels
# that are not BACKGROUND, then CHECK (a function, may be empty), then Escape.
run_example() {
  local program=$1 title=$2 background=$3 min=$4 check=$5 out=$6
  local shot="$work/shot.png" shown=0 bg total
  local folder
  folder=$(basename "$program")
  (cd "$source_dir/examples/${folder%.exe}" && exec ${runner:-} "$program") >"$out" 2>"$out.err" </dev/null &
  local pid=$!
  "$driver" wait-window "$title" 60 >/dev/null || fail "$program: no window \"$title\""
  for _ in $(seq 120); do
    kill -0 "$pid" 2>/dev/null || break # ended early: said below, with what it wrote
    # A window a compositor is still placing may not be captured yet: the next round tries again.
    "$driver" screenshot "$title" "$shot" 2>"$work/shot.err" || { sleep 0.25; continue; }
    read -r bg total < <("$driver" count-colour "$shot" "$background" 3)
    if [ $((total - bg)) -ge "$min" ]; then
      shown=1
      break
    fi
    sleep 0.25
  done
  if [ "$shown" != 1 ]; then
    if ! kill "$pid" 2>/dev/null; then
      local early=0
      wait "$pid" || early=$?
      fail "$program: ended (exit code $early) before it showed its picture; stderr: $(cat "$out.err")"
    fi
    fail "$program: the window shows only its background $(cat "$work/shot.err")"
  fi
  [ -z "$check" ] || "$check" "$pid" "$out" "$title" || { kill "$pid"; fail "$program: $check failed"; }
  "$driver" focus "$title" || fail "$program: its window went before Escape; stderr: $(cat "$out.err")"
  # (a key goes where the keyboard is, which is not always the newest window)
  "$driver" key Escape
  local status=0
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "$program: still running a minute after Escape"; }
  wait "$pid" || status=$?
  [ "$status" = 0 ] || fail "$program: exit code $status; stderr: $(cat "$out.err")"
  local said
  said=$(lines_of "$out.err" | grep -Ev "${stderr_noise:-^$}" || true)
  [ -z "$said" ] || fail "$program: wrote to stderr: $said"
}

# The window is cut to the disk, and a click on the button reaches the program.
check_shaped() {
  local pid=$1 out=$2 title=$3 count=0 left top width=0 height=0 x y wx=0 wy=0
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    # A Wayland compositor does not tell a window's shape: the window's corners show the desktop
    # through it instead (sway with no background shows its clear colour there, 3f3f3f). A 400 x 400
    # disk leaves about 34,000 pixels of the square outside it.
    local shot="$work/shape.png" desktop=0
    for _ in $(seq 300); do
      "$driver" screenshot "$title" "$shot" || { sleep 0.1; continue; }
      read -r desktop _ < <("$driver" count-colour "$shot" 3f3f3f 2)
      [ "$desktop" -gt 30000 ] && break
      sleep 0.1
    done
    [ "$desktop" -gt 30000 ] || {
      echo "shape: only $desktop pixels of the desktop show through the window" >&2
      return 1
    }
    # The program's screen starts at its client area; the output's is where sway put the window.
    read -r wx wy _ < <("$driver" geometry "$title")
  else
    for _ in $(seq 300); do # the program cuts its window once it is up
      read -r count left top width height < <("$driver" shape "$title")
      [ "$count" -gt 100 ] && break
      sleep 0.1
    done
    [ "$count" -gt 100 ] && [ "$width" -ge 390 ] && [ "$height" -ge 390 ] || {
      echo "shape: $count rectangles in ${width}x$height" >&2
      return 1
    }
  fi
  # The program prints where its button stands on the screen once the button is made (after the
  # shape); the click goes to the button's middle.
  for _ in $(seq 300); do
    read -r x y < <(lines_of "$out" | sed -n 's/^button at \(-\?[0-9]*\),\(-\?[0-9]*\)$/\1 \2/p')
    [ -n "${y:-}" ] && break
    sleep 0.1
  done
  [ -n "${y:-}" ] || { echo "no button position reported: $(cat "$out")" >&2; return 1; }
  "$driver" click $((wx + x + 48)) $((wy + y + 16))
  for _ in $(seq 200); do
    lines_of "$out" | grep -q '^button 7 clicked$' && return 0
    sleep 0.1
  done
  echo "no click reported: $(cat "$out")" >&2
  return 1
}

