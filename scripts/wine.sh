# Sourced by the scripts that run Windows programs under Wine, after scripts/xvfb.sh's start_xvfb:
# makes a Wine prefix of the build's own in $1 (once; Mono and Gecko are not needed, nor installed) and
# keeps one wineserver for the whole script, so that each short process starts and ends quickly. The
# server and the X server stop when the script exits.
start_wine() {
  export WINEPREFIX="$1/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX" # the server starts in it; wineboot fills it in
  wineserver --kill 2>/dev/null || true # one left from an interrupted run
  wineserver --persistent
  trap 'wineserver --kill 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
  wineboot --init >/dev/null 2>&1
}
