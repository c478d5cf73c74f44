# Sourced by the scripts that need a Wayland compositor: starts a private headless sway (software
# rendering, one 1024 x 768 output; as an unprivileged user when run as root, since sway refuses root),
# exports WAYLAND_DISPLAY and XDG_RUNTIME_DIR, and stops it when the script exits.
start_sway() {
  sway_dir=$(mktemp -d /tmp/nembra-sway-XXXXXX)
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$sway_dir"
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  printf 'xwayland disable\noutput HEADLESS-1 resolution 1024x768 position 0 0\nseat * pointer_constraint enable\n' \
    >"$sway_dir/config"
  chmod 644 "$sway_dir/config"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$sway_dir" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_HEADLESS_OUTPUTS=1 WLR_RENDERER=pixman "${run[@]}" sway -c "$sway_dir/config" >"$sway_dir/log" 2>&1 &
  sway_pid=$!
  trap 'kill $sway_pid 2>/dev/null; wait $sway_pid 2>/dev/null; rm -rf "'"$sway_dir"'"' EXIT
  local socket="" waited=0
  while [ -z "$socket" ] && [ $waited -lt 300 ] && kill -0 $sway_pid 2>/dev/null; do
    socket=$(find "$sway_dir" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -1)
    [ -n "$socket" ] || { sleep 0.1; waited=$((waited + 1)); }
  done
  if [ -z "$socket" ]; then
    echo "sway did not start:" >&2
    cat "$sway_dir/log" >&2
    return 1
  fi
  export XDG_RUNTIME_DIR="$sway_dir" WAYLAND_DISPLAY="$socket" LIBGL_ALWAYS_SOFTWARE=1
}
