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
# A test that fails once is run again; its first failure stays in the output.
# Now and then, with several tests at a time on a busy machine, a test process
# ends with status 1 before it has written anything (any test binary, about one
# run in 1500); until that is understood it cannot be told apart from a real
# failure, so the rerun stays.
ctest -j "$jobs" --timeout 120 --output-on-failure --repeat until-pass:2 "$@"
