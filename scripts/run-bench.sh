#!/usr/bin/env bash
# Runs a benchmark program that needs a display under its own Xvfb, with the
# environment of the GUI tests (scripts/run-gui-test.sh).
#   scripts/run-bench.sh <benchmark-executable> [benchmark flags...]
set -euo pipefail

. "$(dirname "$0")/gui-env.sh"

command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/install-deps.sh test)"; exit 1; }
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
