#!/usr/bin/env bash
# Runs a benchmark program that needs a display under its own Xvfb, with the
# environment of the GUI tests (scripts/run-gui-test.sh).
#   scripts/run-bench.sh <benchmark-executable> [benchmark flags...]
set -euo pipefail

export GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory
# No session bus: GTK would otherwise spend a second looking for one per process.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/install-deps.sh test)"; exit 1; }
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
