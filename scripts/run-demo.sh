#!/usr/bin/env bash
# Runs the demo: on the display when there is one; otherwise under an Xvfb of
# its own, where it writes screenshots of its windows into the build folder
# once they are up and then ends (scripts/screenshots.sh makes them the
# README's pictures). However slow the machine, the demo waits for its
# windows rather than for a time; JX_AUTOQUIT only ends a run that hangs, and
# the demo then says what it was still waiting for (on one core shared with
# two busy loops and a GUI test suite, the windows were up after 27-88 s, so
# the bound is five minutes). A run that wrote no screenshot fails, saying why.
#   scripts/run-demo.sh <build-folder>
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
demo=$build/bin/jaxtor-demo
if [ -n "${DISPLAY:-}" ]; then
  exec "$demo"
fi
. "$(dirname "$0")/gui-env.sh"
export JX_AUTOQUIT=${JX_AUTOQUIT:-300000}
rm -f "$build/jaxtor-demo.png" "$build/jaxtor-demo-controls.png"
echo "No DISPLAY: running the demo under Xvfb until its windows are up and their screenshots written."

command -v Xvfb >/dev/null || { echo "run-demo: Xvfb is missing (scripts/install-deps.sh demo)" >&2; exit 1; }
out=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
# Xvfb picks a free display number itself and writes it to fd 3 once it
# accepts connections: nothing is chosen beforehand to race for with other
# Xvfbs starting at once (the tests', the Windows demo's), and the read waits
# for the line however long that takes, ending empty if Xvfb dies first.
mkfifo "$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
display=""
read -r display <"$out/display" || true
if [ -z "$display" ]; then
  echo "run-demo: Xvfb did not start" >&2; cat "$out/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY

status=0
"$demo" --screenshot "$build/jaxtor-demo.png" || status=$?
if [ "$status" -ne 0 ]; then
  echo "run-demo: the demo failed (exit $status; its reason is above)" >&2
  exit "$status"
fi
for f in jaxtor-demo.png jaxtor-demo-controls.png; do
  [ -s "$build/$f" ] || { echo "run-demo: no screenshot $f was written" >&2; exit 1; }
done
echo "Screenshots: $build/jaxtor-demo.png $build/jaxtor-demo-controls.png"
