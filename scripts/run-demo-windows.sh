#!/usr/bin/env bash
# Runs the Windows build of the demo under Wine with its own Xvfb: it writes
# screenshots of the gallery and controls windows into the build folder
# (scripts/screenshots.sh makes them the README's pictures), then tours its menu bar's
# dialogs and its "Play a note" button unattended (--tour) and ends. The tour
# first compares the screen (the display the Wine windows live on) with the
# gallery's snapshot. The run fails when a screenshot is missing, the screen
# differs from the snapshot or a step of the tour did not happen.
#   scripts/run-demo-windows.sh [build-dir]
set -euo pipefail
build=$(cd "${1:-build/windows}" && pwd)
# The controls window opens below the gallery: a screen tall enough to hold it
# whole, or its snapshot would be cut where the screen ends.
export JX_XVFB_SCREEN=${JX_XVFB_SCREEN:-1280x1200x24}
. "$(dirname "$0")/wine-env.sh"
# The demo waits for its windows and each step of the tour however slow the
# machine, and ends the run itself; this only ends a run that hangs (the demo
# then says which step it was waiting for).
export JX_AUTOQUIT=${JX_AUTOQUIT:-600000}
cd "$build"
rm -f jaxtor-demo.png jaxtor-demo-controls.png
echo "Running the Windows demo under Wine until its tour ends (a hung run ends after ${JX_AUTOQUIT} ms)."
# A relative path: the program sees it in its own working folder.
status=0
setarch -R wine bin/jaxtor-demo.exe --screenshot jaxtor-demo.png --tour </dev/null | tee demo-tour.log || status=$?
if [ "$status" -ne 0 ]; then
  echo "run-demo-windows: the demo failed (exit $status; its reason is above)" >&2
  exit "$status"
fi
grep -q "tour: the screen shows the gallery as its snapshot" demo-tour.log ||
  { echo "run-demo-windows: the screen was not checked against the gallery's snapshot" >&2; exit 1; }
for f in jaxtor-demo.png jaxtor-demo-controls.png; do
  [ -s "$f" ] || { echo "run-demo-windows: no screenshot $f was written" >&2; exit 1; }
done
echo "Screenshots: $build/jaxtor-demo.png $build/jaxtor-demo-controls.png"
