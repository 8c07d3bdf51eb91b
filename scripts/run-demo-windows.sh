#!/usr/bin/env bash
# Runs the Windows build of the demo under Wine with its own Xvfb for a few
# seconds (JX_AUTOQUIT), leaving a screenshot of the gallery window in the
# build folder.
#   scripts/run-demo-windows.sh [build-dir]
set -euo pipefail
build=$(cd "${1:-build/windows}" && pwd)
# The controls window opens below the gallery: a screen tall enough to hold it
# whole, or its snapshot would be cut where the screen ends.
export JX_XVFB_SCREEN=${JX_XVFB_SCREEN:-1280x1200x24}
. "$(dirname "$0")/wine-env.sh"
export JX_AUTOQUIT=${JX_AUTOQUIT:-2000}
cd "$build"
rm -f jaxtor-demo.png
echo "Running the Windows demo under Wine for ${JX_AUTOQUIT} ms."
# A relative path: the program sees it in its own working folder.
setarch -R wine bin/jaxtor-demo.exe --screenshot jaxtor-demo.png </dev/null
[ -s jaxtor-demo.png ] || { echo "run-demo-windows: no screenshot was written" >&2; exit 1; }
echo "Screenshot: $build/jaxtor-demo.png"
