#!/usr/bin/env bash
# Runs the Windows test suite of a cross build under Wine, through CTest.
#   scripts/run-wine-tests.sh [build-dir] [extra ctest arguments...]
# Makes a fresh Wine prefix inside the build folder, starts a private Xvfb
# first (a Wine server started without a display breaks later windows in the
# prefix), starts the Wine server before CTest (otherwise Wine's helper
# processes keep CTest's output pipe open), and stops both at the end.
set -euo pipefail
build=${1:-build/windows}
[ $# -gt 0 ] && shift
build=$(cd "$build" && pwd)
jobs=${JOBS:-$(nproc)}

export WINEPREFIX="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono/Gecko install prompts; no crash dialog (a crashing test would hang on
# it under Xvfb and report success): crashes exit non-zero instead.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# A display of our own; Xvfb picks a free number and writes it to fd 3. It never
# resets: Wine's desktop process leaves soon after start-up, and an X server
# resets when its last client leaves, so a window opened just then would find
# no display.
dispfile="$build/.xvfb-display"
rm -f "$dispfile"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$dispfile" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$dispfile" ] && break; sleep 0.1; done
[ -s "$dispfile" ] || { echo "run-wine-tests: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$dispfile")"

# Every Wine process without address-space randomisation, as the tests are
# run (cmake/mingw-w64.cmake says why).
rm -rf "$WINEPREFIX"
setarch -R wineboot -i >/dev/null 2>&1
wineserver -w
wineserver -p
setarch -R wine cmd /c exit 0 >/dev/null 2>&1

cd "$build"
ctest -j "$jobs" --timeout 120 --output-on-failure "$@"
