#!/usr/bin/env bash
# Runs the Windows test suite of a cross build under Wine, through CTest.
#   scripts/run-wine-tests.sh [build-dir] [extra ctest arguments...]
#   JX_WINE_WINDOWS=managed scripts/run-wine-tests.sh ...   (Wine's default window mode)
# The Wine environment (fresh prefix, private Xvfb, Wine server started before
# CTest, both stopped at the end) comes from wine-env.sh.
set -euo pipefail
build=${1:-build/windows}
[ $# -gt 0 ] && shift
build=$(cd "$build" && pwd)
jobs=${JOBS:-$(nproc)}

. "$(dirname "$0")/wine-env.sh"
# No window manager runs on the tests' display: Wine would wait 2 s for one at
# every hiding or closing of a window, for its answer that the window was
# shown, which never comes. The tests' windows are unmanaged, as Wine makes
# them when told so (it draws their frames itself), and close at once. The
# demo and the install test keep Wine's default, managed windows, and so do
# the tests when JX_WINE_WINDOWS=managed (for faults of that mode alone).
if [ "${JX_WINE_WINDOWS:-unmanaged}" != managed ]; then
  setarch -R wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fi

cd "$build"
ctest -j "$jobs" --timeout 120 --output-on-failure "$@"
