#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and builds the first
# application of the README against it, as a user would:
#   1. through find_package(Jaxtor), 2. through pkg-config,
#   3. with the repository added as a subdirectory of the application's tree
#      (configured, and the application's own source compiled).
# Both programs run without a display, where they answer 1; the first also
# runs under Xvfb, where two real clicks must show as "Clicked 1 times",
# then "Clicked 2 times" (tests/install/click_first_app.sh). The public headers
# must compile without warnings under -Wall -Wextra -Wpedantic -Wshadow,
# Jaxtor.h must reach every public class, and the README's code must be the
# file the test builds. The codecs' inner operations and state are not
# installed: an application that names them does not compile. The README's
# other code blocks marked "<!-- compiled snippet -->" compile and link
# against the install.
#   scripts/test-install.sh BUILD_DIR
# JX_APP_FLAGS: extra compile and link flags for the application (the
# sanitizers of a sanitized tree). The application is built with the tree's
# own C++ compiler: a sanitized library needs the same compiler's runtime.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
flags=${JX_APP_FLAGS:-}
app_cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$app_cxx" ] || app_cxx=g++
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$prefix/lib
[ -d "$prefix/lib64" ] && lib=$prefix/lib64
for f in "$lib/libJaxtor.so.1" "$lib/libJaxtorGtk.so.1" "$prefix/include/jaxtor/Jaxtor.h" \
         "$prefix/include/jaxtor/toolkit/core/JXWindow.h" "$lib/cmake/Jaxtor/JaxtorConfig.cmake" \
         "$lib/pkgconfig/jaxtor.pc"; do
  [ -e "$f" ] || fail "missing $f"
done
soname=$(objdump -p "$lib/libJaxtor.so.1" | awk '/SONAME/ {print $2}')
[ "$soname" = libJaxtor.so.1 ] || fail "SONAME is $soname"
for f in drivers bridge-gtk tests; do
  [ ! -e "$prefix/include/jaxtor/$f" ] || fail "$f is installed"
done

# Clean headers for applications.
echo '#include <Jaxtor.h>' > "$work/umbrella.cpp"
for cxx in g++ clang++; do
  command -v $cxx >/dev/null || continue
  $cxx -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Werror -I"$prefix/include/jaxtor" -fsyntax-only \
    "$work/umbrella.cpp" || fail "the public headers warn under $cxx"
done

# Every exported class is reachable from Jaxtor.h alone, but the node store
# that drivers build on.
{
  echo '#include <Jaxtor.h>'
  grep -rhoE '^(class|struct) JX_API [A-Za-z_][A-Za-z0-9_]*' "$prefix/include/jaxtor" --include='*.h' |
    awk '$3 != "JXNodeStore" && $3 != "JXNodeStoreDriver" {print "static_assert(sizeof(" $3 ") > 0);"}' | sort -u
} > "$work/every_class.cpp"
g++ -std=c++20 -I"$prefix/include/jaxtor" -fsyntax-only "$work/every_class.cpp" ||
  fail "Jaxtor.h leaves out a public class"

# The codecs' insides stay out of the installed headers: an application
# calls the decoders and encoders, and cannot name their inner operations,
# tables or state. The public program must compile; the same program with
# one inner name per line must fail on every one of those lines (one
# compile, every error reported).
for f in media/JXJpegInner.h media/JXPngInner.h media/JXInflateInner.h media/JXVp8Inner.h text/JXTextViewInner.h; do
  [ ! -e "$prefix/include/jaxtor/toolkit/$f" ] || fail "toolkit/$f is installed"
done
cat > "$work/codecs.cpp" <<'EOF'
#include <Jaxtor.h>
int useCodecs(const uint8_t* p, int32_t n, uint32_t* px, JXPixelTarget& t) {
    Ref<JXImage> a = JXJpeg::decode(p, n);
    Ref<JXImage> b = JXPng::decode(p, n);
    Ref<Data> png = JXPng::encode(b.get());
    Ref<JXInflate> z = make<JXInflate>();
    z->setLimit(1 << 20, false);
    bool ok = z->run(p, n) && z->length() > 0 && z->bytes() && !z->failed() && !z->tooSmall();
    Ref<JXVp8Encoder> v = JXVp8Encoder::make(16, 16, 10);
    Ref<Data> frame = v->encode(px, 16);
    return int(ok) + int(JXJpeg::decodeInto(p, n, t)) + int(JXPng::decodeInto(p, n, t)) +
           int(jxAdler32(p, n) + pngCrc32(p, n) + jxCrc32Update(0, p, n)) + jpegClamp(n);
}
EOF
g++ -std=c++20 -I"$prefix/include/jaxtor" -fsyntax-only "$work/codecs.cpp" ||
  fail "an application cannot call the codecs' public operations"
inner_names=(
  'make<JXInflate>()->bitBuf' 'make<JXInflate>()->decodeLit()' 'PNG_FASTBITS' 'gCrcTable'
  'sizeof(JXInflateCore)' 'sizeof(JXJpegDecoder)' 'sizeof(JXJpegHuff)' 'sizeof(JXJpegComp)'
  'gJpegRange[0]' 'jpegBuildRange()' '&JXJpeg::parse' 'sizeof(JXPngDecoder)' '&JXPng::unfilterRow'
  'JXPng::paeth(1, 2, 3)' 'sizeof(JXVp8Bits)' 'sizeof(JXVp8Pred)' 'vp8Clamp(1)' 'gVp8CoefProbs[0]'
  'JXVp8Encoder::make(16, 16, 1)->qi' '&JXVp8Encoder::convert'
)
cp "$work/codecs.cpp" "$work/inner.cpp"
first=$(($(wc -l < "$work/codecs.cpp") + 1))
for i in "${!inner_names[@]}"; do echo "void inner$i() { (void)(${inner_names[$i]}); }"; done >> "$work/inner.cpp"
g++ -std=c++20 -I"$prefix/include/jaxtor" -fsyntax-only -fmax-errors=0 "$work/inner.cpp" > "$work/inner.log" 2>&1 || true
for i in "${!inner_names[@]}"; do
  grep -q "inner\.cpp:$((first + i)):[0-9]*: error" "$work/inner.log" ||
    fail "the installed headers let an application name a codec's insides: ${inner_names[$i]}"
done

# The README shows the file this test builds.
awk '/^<!-- first application -->/ {on=1; next} on && /^```cpp/ {inside=1; next} inside && /^```/ {exit} inside' \
  "$top/README.md" > "$work/readme_app.cpp"
diff -u "$top/tests/install/first_app.cpp" "$work/readme_app.cpp" >&2 ||
  fail "README's first application differs from tests/install/first_app.cpp"

# Every other code block the README marks "<!-- compiled snippet -->" compiles,
# warning-free, against the installed headers and links against the installed
# library: the blocks as one file (scripts/readme-snippets.sh), so the headers
# are parsed once.
"$top/scripts/readme-snippets.sh" "$top/README.md" > "$work/snippets.cpp" || fail "the README's compiled snippets were not found"
echo 'int main() { return 0; }' >> "$work/snippets.cpp"
# shellcheck disable=SC2046,SC2086
"$app_cxx" -std=c++20 -Wall -Wextra -Werror -I"$prefix/include/jaxtor" $flags "$work/snippets.cpp" \
  $(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --libs jaxtor) -o "$work/snippets" ||
  fail "the README's compiled snippets do not compile and link against the install"

run_headless() {
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 "$1" >/dev/null 2>&1 || status=$?
  [ "$status" = 1 ] || fail "$1 answered $status without a display, not 1"
}

# 1. find_package
cmake -S "$top/tests/install/find_package" -B "$work/pkg" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$app_cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/pkg" >/dev/null
run_headless "$work/pkg/first_app"
# Under a display of its own it counts real clicks.
mkdir -p "$work/gui"
(
  # shellcheck source=/dev/null
  . "$top/scripts/gui-env.sh"
  export GSK_RENDERER=cairo  # the screen drawn as the reference pictures are
  ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$top/tests/install/click_first_app.sh" "$work/pkg/first_app" "$work/pkg/first_app_reference" "$work/gui"
) || fail "the README's first application does not count clicks under a display"

# 2. pkg-config
export PKG_CONFIG_PATH=$lib/pkgconfig
# shellcheck disable=SC2046,SC2086
"$app_cxx" "$top/tests/install/first_app.cpp" $(pkg-config --cflags jaxtor) $flags $(pkg-config --libs jaxtor) \
  -o "$work/first_app_pc"
run_headless "$work/first_app_pc"

# 3. add_subdirectory: configure, then compile only the application's source.
cmake -S "$top/tests/install/subdirectory" -B "$work/sub" -G Ninja -DJAXTOR_SOURCE_DIR="$top" >/dev/null
object=$(ninja -C "$work/sub" -t targets all | sed -n 's/^\(CMakeFiles\/first_app\.dir\/.*first_app\.cpp\.o\):.*/\1/p')
[ -n "$object" ] || fail "no object for the application in the subdirectory build"
ninja -C "$work/sub" "$object" >/dev/null ||
  fail "an application that adds Jaxtor as a subdirectory does not compile"

echo "install test: passed (installed, built through find_package, pkg-config and add_subdirectory)"
