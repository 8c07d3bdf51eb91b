#!/usr/bin/env bash
# Runs the Windows test suite of a cross build under Wine, through CTest.
#   scripts/run-wine-tests.sh [build-dir] [extra ctest arguments...]
# The Wine environment (fresh prefix, private Xvfb, Wine server started before
# CTest, both stopped at the end) comes from wine-env.sh.
set -euo pipefail
build=${1:-build/windows}
[ $# -gt 0 ] && shift
build=$(cd "$build" && pwd)
jobs=${JOBS:-$(nproc)}

. "$(dirname "$0")/wine-env.sh"

cd "$build"
ctest -j "$jobs" --timeout 120 --output-on-failure "$@"
