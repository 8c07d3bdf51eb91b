#!/usr/bin/env bash
# The README's Windows application, as a user builds it: builds and installs
# the library with the README's own lines (the block after "<!-- windows
# library build -->"), into a temporary prefix instead of the README's, builds
# the README's first application against it with the README's own CMake lines
# (the block after "<!-- windows application cmake -->"), through
# cmake/mingw-w64.cmake and CMAKE_PREFIX_PATH, and runs it under Wine with an
# Xvfb of its own. The build must put libJaxtor.dll beside first_app.exe; the
# program must open its window (found by its title) and end its run with 0
# (JX_AUTOQUIT ends it, as it ends the demo). The README's compiled snippets
# compile for Windows against the install.
#   scripts/test-install-windows.sh      (from anywhere; builds in the repository's build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "windows install test: $*" >&2; exit 1; }

# The library: the README's lines, run from the repository's root, with this
# test's prefix in place of the README's.
prefix=$work/prefix
readme_prefix='~/jaxtor-windows'
awk '/^<!-- windows library build -->/ {on=1; next} on && /^```sh/ {inside=1; next} inside && /^```/ {exit} inside' \
  "$top/README.md" > "$work/library.sh"
grep -q 'cmake --install' "$work/library.sh" || fail "no library build lines for Windows in the README"
grep -qF -- "--prefix $readme_prefix" "$work/library.sh" || fail "the README's lines install elsewhere than $readme_prefix"
sed -i "s|--prefix $readme_prefix|--prefix \"$prefix\"|" "$work/library.sh"
(cd "$top" && bash -euo pipefail "$work/library.sh") >"$work/library.log" 2>&1 || { cat "$work/library.log" >&2; fail "building the library as the README says failed"; }
for f in "$prefix/bin/libJaxtor.dll" "$prefix/include/jaxtor/Jaxtor.h" "$prefix/lib/cmake/Jaxtor/JaxtorConfig.cmake"; do
  [ -e "$f" ] || fail "missing $f"
done
# What applications ship is the optimised library, not the tests' debug tree.
[ -e "$prefix/lib/cmake/Jaxtor/JaxtorTargets-release.cmake" ] || fail "the README's library is not a release build"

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

# The README's compiled snippets (scripts/readme-snippets.sh; the Linux install
# test compiles and links them) compile for Windows too, their Windows
# branches included, against the installed headers.
"$top/scripts/readme-snippets.sh" "$top/README.md" > "$work/snippets.cpp" || fail "the README's compiled snippets were not found"
x86_64-w64-mingw32-g++-posix -std=c++20 -Wall -Wextra -Werror -I"$prefix/include/jaxtor" -fsyntax-only \
  "$work/snippets.cpp" || fail "the README's compiled snippets do not compile for Windows"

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
echo "windows install test: passed (the library built and installed with the README's lines, the application built from its CMake lines, run under Wine)"
