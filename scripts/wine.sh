# Sourced by the scripts that run Windows programs under Wine, after scripts/xvfb.sh's start_xvfb:
# makes a Wine prefix of the build's own in $1 (once; Mono and Gecko are not needed, nor installed) and
# keeps one wineserver for the whole script, so that each short process starts and ends quickly. The
# server and the X server stop when the script exits.
start_wine() {
  export WINEPREFIX="$1/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver --kill 2>/dev/null || true # one left from an interrupted run
  trap 'wineserver --kill 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # A new prefix is made by a server of its own, which ends with it. In the session that made the
    # prefix, Wine's desktop process (explorer.exe), which ends whenever the last window has gone,
    # takes 10 to 20 s to start again, and each test that opens a window would wait for it; in any
    # later session it starts in under a second.
    wineboot --init >/dev/null 2>&1
    if ! timeout 300 wineserver --wait; then
      echo "wine.sh: the server that made the prefix was still up after 5 minutes; stopping it" >&2
      wineserver --kill 2>/dev/null || true
    fi
  fi
  wineserver --persistent
  wineboot --init >/dev/null 2>&1
}
