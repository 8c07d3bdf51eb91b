#!/usr/bin/env bash
# make test: every build and every suite, in two lanes that run side by side:
#   Linux:  build-asan, test-linux, test-install, test-demo (the README's
#           make demo: the release tree built, the demo run under Xvfb)
#   others: build-windows, build-tsan, build-fuzz, test-tsan, fuzz-smoke,
#           test-macos (once build-asan is done), test-windows,
#           test-install-windows
# The suites leave cores idle (GUI cases wait for Xvfb and GTK, the install
# test for its compiler), and the other lane's compilation fills them. The
# macOS checks use the Linux lane's tree but run in the other lane, which
# would otherwise end first. The
# Windows suite comes last, when the Linux GUI cases are done or nearly so:
# Wine's server kills (SIGKILL) a process whose exit takes more than a
# second, and twice the OpenGL suite, all of whose cases had passed, was
# killed so while its exit tore down Mesa on cores that also ran GUI cases.
# Every phase runs even when an earlier one fails; any failure fails the run.
#
# Each phase's output goes to build/test-logs/<phase>.log and is printed whole
# when the phase ends, so the two lanes' outputs never interleave. Each phase
# is timed on its own (wall, user and system time of it and its children);
# the table of all phases and the whole run's time come last.
#   scripts/test-all.sh            (make test calls it; MAKE names the make to use)
set -uo pipefail
cd "$(dirname "$0")/.."
make=${MAKE:-make}
logs=build/test-logs
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.time "$logs"/failed

# Each tree is built once, by its build phase: a suite's phase does not
# build its tree again (make -o), so a suite never starts a build in a tree
# that the other lane's suite is reading.
built="-o build-asan -o build-windows -o build-tsan -o build-fuzz"

run_lane() {
  local phase
  for phase in "$@"; do
    if [ "$phase" = wait-asan ]; then
      # Blocks until the Linux lane has finished build-asan (see below).
      read -r _ <"$logs/asan-built"
      continue
    fi
    local flags=""
    case "$phase" in build-*) ;; *) flags=$built ;; esac
    local TIMEFORMAT="%R s wall, %U s user, %S s system"
    # shellcheck disable=SC2086
    { time "$make" --no-print-directory $flags "$phase" >"$logs/$phase.log" 2>&1 || echo "$phase" >>"$logs/failed"; } 2>"$logs/$phase.time"
    # One phase's output at a time on the terminal.
    (
      flock 9
      echo "======== $phase ($(cat "$logs/$phase.time"))"
      cat "$logs/$phase.log"
    ) 9>"$logs/print.lock"
  done
}

t0=$(date +%s)
# The Linux lane says through this pipe that its tree is built (whether or
# not the build passed); the other lane waits for it before the macOS checks.
rm -f "$logs/asan-built"
mkfifo "$logs/asan-built"
run_lane build-windows build-tsan build-fuzz test-tsan fuzz-smoke wait-asan test-macos test-windows \
  test-install-windows &
other=$!
run_lane build-asan
# In the background: writing blocks until the other lane reads.
(echo built >"$logs/asan-built") &
# The demo last: its release build fills the time this lane would
# otherwise wait for the other one.
run_lane test-linux test-install test-demo
wait "$other"

echo
for phase in build-asan test-linux test-macos test-install test-demo build-windows test-windows \
             test-install-windows build-tsan test-tsan build-fuzz fuzz-smoke; do
  echo "== $phase: $(cat "$logs/$phase.time" 2>/dev/null)"
done
echo "== make test: $(( $(date +%s) - t0 )) s; CPU time (user, system) of this shell and of its children:"
times
if [ -s "$logs/failed" ]; then
  echo "== failed: $(tr '\n' ' ' <"$logs/failed")"
  exit 1
fi
