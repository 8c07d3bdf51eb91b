#!/usr/bin/env bash
# Runs the demo: on the display when there is one; otherwise under its own
# Xvfb for a few seconds (JX_AUTOQUIT), leaving screenshots of its windows in
# the build folder and the gallery's as the README's picture (docs/gallery.png).
#   scripts/run-demo.sh <build-folder>
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
demo=$build/bin/jaxtor-demo
if [ -n "${DISPLAY:-}" ]; then
  exec "$demo"
fi
. "$(dirname "$0")/gui-env.sh"
export JX_AUTOQUIT=${JX_AUTOQUIT:-2000}
echo "No DISPLAY: running the demo under Xvfb for ${JX_AUTOQUIT} ms."
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$demo" --screenshot "$build/jaxtor-demo.png"
docs=$(cd "$(dirname "$0")/.." && pwd)/docs
mkdir -p "$docs"
cp "$build/jaxtor-demo.png" "$docs/gallery.png"
cp "$build/jaxtor-demo-controls.png" "$docs/controls.png"
