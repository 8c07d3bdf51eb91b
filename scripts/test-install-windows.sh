#!/usr/bin/env bash
# The README's Windows application, as a user builds it: installs the
# cross-built library into a temporary prefix, builds the README's first
# application against it with the README's own CMake lines (the block after
# "<!-- windows application cmake -->"), through cmake/mingw-w64.cmake and
# CMAKE_PREFIX_PATH, and runs it under Wine with an Xvfb of its own. The
# build must put libJaxtor.dll beside first_app.exe; the program must open
# its window (found by its title) and end its run with 0 (JX_AUTOQUIT ends
# it, as it ends the demo).
#   scripts/test-install-windows.sh BUILD_DIR      (a built tree of the windows preset)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "windows install test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in "$prefix/bin/libJaxtor.dll" "$prefix/include/jaxtor/Jaxtor.h" "$prefix/lib/cmake/Jaxtor/JaxtorConfig.cmake"; do
  [ -e "$f" ] || fail "missing $f"
done

# The application's folder: the README's CMake lines and its first application.
app=$work/app
mkdir -p "$app"
awk '/^<!-- windows application cmake -->/ {on=1; next} on && /^```cmake/ {inside=1; next} inside && /^```/ {exit} inside' \
  "$top/README.md" > "$app/CMakeLists.txt"
grep -q 'find_package(Jaxtor' "$app/CMakeLists.txt" || fail "no CMake lines for Windows in the README"
cp "$top/tests/install/first_app.cpp" "$app/first_app.cpp"

# Configured as the README says: only the toolchain file and the prefix.
cmake -S "$app" -B "$app/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configuring failed"; }
cmake --build "$app/build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "building failed"; }
[ -e "$app/build/first_app.exe" ] || fail "no first_app.exe"
[ -e "$app/build/libJaxtor.dll" ] || fail "libJaxtor.dll is not beside first_app.exe"

# Wine with a prefix and a display of this test's own (wine-env.sh).
build=$work/wine
mkdir -p "$build"
# shellcheck source=/dev/null
. "$top/scripts/wine-env.sh"
trap 'wine_env_cleanup; rm -rf "$work"' EXIT
found=$work/found
(
  # The window shows under its title (no window manager: xdotool asks X).
  for _ in $(seq 600); do
    if xdotool search --name '^First application$' >/dev/null 2>&1; then touch "$found"; exit 0; fi
    sleep 0.1
  done
) &
watcher=$!
status=0
(cd "$app/build" && JX_AUTOQUIT=6000 setarch -R wine first_app.exe </dev/null >/dev/null 2>&1) || status=$?
wait "$watcher" 2>/dev/null || true
[ "$status" = 0 ] || fail "first_app.exe answered $status under Wine, not 0"
[ -e "$found" ] || fail "first_app.exe showed no window titled \"First application\""
echo "windows install test: passed (installed, built from the README's CMake lines, run under Wine)"
