# The Wine environment of every Windows program run here (test suite, demo):
# a fresh prefix inside the build folder, a private Xvfb started first (a
# Wine server started without a display breaks later windows in the prefix),
# and the Wine server started before anything reads the programs' output
# (otherwise Wine's helper processes keep that output pipe open). Both are
# stopped when the sourcing script exits. Sourced, not run; needs $build.
export WINEPREFIX="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono/Gecko install prompts; no crash dialog (a crashing program would hang
# on it under Xvfb and report success): crashes exit non-zero instead.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

# waveOut finds a device only when ALSA has a default one: a null device,
# which plays nothing, in a configuration folder of the build's own.
mkdir -p "$build/xdg-config/alsa"
printf 'pcm.!default { type null }\n' >"$build/xdg-config/alsa/asoundrc"
export XDG_CONFIG_HOME="$build/xdg-config"

xvfb_pid=""
wine_env_cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap wine_env_cleanup EXIT

# A display of our own, larger than every window (the demo's controls window
# reaches below 768, and a part past the screen is black in snapshots); Xvfb
# picks a free number and writes it to fd 3. It never resets: Wine's desktop process leaves soon after start-up, and an X server
# resets when its last client leaves, so a window opened just then would find
# no display.
# It writes into a pipe that this shell reads: the read waits for the line
# however long a loaded machine takes, and ends empty if Xvfb dies first.
dispfile="$build/.xvfb-display"
rm -f "$dispfile"
mkfifo "$dispfile"
# JX_XVFB_SCREEN sets its size for programs whose windows reach further.
Xvfb -displayfd 3 -screen 0 "${JX_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$dispfile" 2>/dev/null &
xvfb_pid=$!
xvfb_display=""
read -r xvfb_display <"$dispfile" || true
rm -f "$dispfile"
[ -n "$xvfb_display" ] || { echo "wine-env: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$xvfb_display"

# Every Wine process without address-space randomisation, as the tests are
# run (cmake/mingw-w64.cmake says why).
rm -rf "$WINEPREFIX"
setarch -R wineboot -i >/dev/null 2>&1
wineserver -w
wineserver -p
setarch -R wine cmd /c exit 0 >/dev/null 2>&1

# A program that holds the desktop until the Wine server is stopped. Wine
# ends the desktop's process soon after the last program using the desktop
# ends, and the next program to need it starts it again, handing it that
# program's error output: CTest, waiting for that output to close, then
# timed that program's test until the desktop ended again, which took
# minutes on a loaded machine (a test of 0.1 s took 392 s, its job slot lost
# meanwhile). Its output goes nowhere.
keep_desktop="$build/wine-keep-desktop.exe"
keep_source="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-keep-desktop.c"
if [ ! -x "$keep_desktop" ] || [ "$keep_source" -nt "$keep_desktop" ]; then
  x86_64-w64-mingw32-gcc -O1 -o "$keep_desktop" "$keep_source" ||
    { echo "wine-env: could not build $keep_desktop" >&2; exit 1; }
fi
setarch -R wine "$keep_desktop" </dev/null >/dev/null 2>&1 &
