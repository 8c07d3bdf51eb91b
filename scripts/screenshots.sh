#!/usr/bin/env bash
# Refreshes the README's pictures under docs/ from the demo's own screenshots:
# `make demo` and `make demo-windows` leave theirs in the build folder only,
# so a fresh clone stays as it was checked out.
#   scripts/screenshots.sh linux [build-folder]     docs/gallery.png, docs/controls.png
#   scripts/screenshots.sh windows [build-folder]   docs/windows-gallery.png, docs/windows-controls.png
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
docs=$(cd "$here/.." && pwd)/docs
mkdir -p "$docs"
case "${1:-}" in
  linux)
    build=${2:-build/release}
    # Under the demo's own Xvfb, which is where it takes its screenshots.
    env -u DISPLAY "$here/run-demo.sh" "$build"
    prefix= ;;
  windows)
    build=${2:-build/windows}
    "$here/run-demo-windows.sh" "$build"
    prefix=windows- ;;
  *)
    echo "usage: scripts/screenshots.sh linux|windows [build-folder]" >&2
    exit 2 ;;
esac
cp "$build/jaxtor-demo.png" "$docs/${prefix}gallery.png"
cp "$build/jaxtor-demo-controls.png" "$docs/${prefix}controls.png"
echo "Refreshed: $docs/${prefix}gallery.png $docs/${prefix}controls.png"
