#!/usr/bin/env bash
# Runs a Windows benchmark program of a cross build under Wine, in the Wine
# environment of the tests (scripts/wine-env.sh: a fresh prefix, a private
# Xvfb, the Wine server started first).
#   scripts/run-wine-bench.sh [build-dir] <program> [program flags...]
#   scripts/run-wine-bench.sh build/windows build/windows/bin/bench_richtext_win32.exe --repetitions=5
set -euo pipefail
build=${1:-build/windows}
shift
build=$(cd "$build" && pwd)
. "$(dirname "$0")/wine-env.sh"
if [ "${JX_WINE_WINDOWS:-unmanaged}" != managed ]; then
  setarch -R wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fi
program=$1
shift
setarch -R wine "$program" "$@"
