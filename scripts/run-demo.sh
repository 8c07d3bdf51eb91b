#!/usr/bin/env bash
# Runs the demo: on the display when there is one; otherwise under its own
# Xvfb for a few seconds (JX_AUTOQUIT), leaving screenshots of its windows in
# the build folder (scripts/screenshots.sh makes them the README's pictures).
#   scripts/run-demo.sh <build-folder>
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
demo=$build/bin/jaxtor-demo
if [ -n "${DISPLAY:-}" ]; then
  exec "$demo"
fi
. "$(dirname "$0")/gui-env.sh"
export JX_AUTOQUIT=${JX_AUTOQUIT:-2000}
rm -f "$build/jaxtor-demo.png" "$build/jaxtor-demo-controls.png"
echo "No DISPLAY: running the demo under Xvfb for ${JX_AUTOQUIT} ms."
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$demo" --screenshot "$build/jaxtor-demo.png"
for f in jaxtor-demo.png jaxtor-demo-controls.png; do
  [ -s "$build/$f" ] || { echo "run-demo: no screenshot $f was written" >&2; exit 1; }
done
echo "Screenshots: $build/jaxtor-demo.png $build/jaxtor-demo-controls.png"
