#!/usr/bin/env bash
# Runs a GUI test program against real GTK 4 under an Xvfb of its own: CTest
# starts it once per test case (it is the launcher of the GUI test
# executables), so every case has its own process and display.
#   scripts/run-gui-test.sh <test-executable> [arguments...]
# Listing the cases (--gtest_list_tests) needs no display and starts none.
set -uo pipefail

. "$(dirname "$0")/gui-env.sh"
# GTK, GLib and fontconfig keep caches for the life of the process.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/gui-lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# No leak check at exit in GUI processes: LeakSanitizer's tracer crashes now
# and then while stopping the many GTK and software-GL threads of such a
# process ("Tracer caught signal 11"), failing a case whose body passed.
# Every other test keeps its leak check.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Cases that do not draw with OpenGL run without it: GSK's Cairo renderer,
# GDK's GL off and an Xvfb without GLX. Loading Mesa's software GL (and the
# LLVM it links) costs each case about two seconds of CPU in GTK and as much
# in Xvfb, and what these cases check (the toolkit's pixels, widgets and
# input) does not depend on how GTK composites the window. Cases of the
# OpenGL suites (a "GL" in the case filter) keep GTK's default renderer and
# GL: how a GL view reaches the screen is what they check.
xvfb_gl=""
case " $* " in
  *" --gtest_filter="*GL*) ;;
  *) export GSK_RENDERER="${GSK_RENDERER:-cairo}" GDK_DEBUG="${GDK_DEBUG:-gl-disable}"
     xvfb_gl="-extension GLX" ;;
esac

for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done

command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/install-deps.sh test)"; exit 1; }
out=$(mktemp -d)
xvfb_pid=""
test_pid=""
# Every wait of this script ends within seconds, so that a process which does
# not go says so here instead of holding the case until CTest's limit.
xvfb_start_seconds=${JX_XVFB_START_SECONDS:-60}
stop_seconds=5
# Ends process $1 (TERM, then KILL once it has had stop_seconds to go) and
# reaps it; says so when it had to be killed.
stop() {
  local pid=$1 what=$2 i
  kill "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return; }
  for ((i = 0; i < stop_seconds * 20; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "run-gui-test: $what did not end within $stop_seconds s of SIGTERM; killed" >&2
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
}
cleanup() {
  if [ -n "$test_pid" ]; then stop "$test_pid" "the test"; fi
  if [ -n "$xvfb_pid" ]; then stop "$xvfb_pid" "Xvfb"; fi
  rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# A display of our own that never resets (an X server resets by default when
# its last client leaves, and GTK reconnects now and then). Xvfb picks a free
# display number itself and writes it to fd 3 once it accepts connections, so
# no number is chosen beforehand to race for with the other GUI tests CTest
# starts at once. It writes into a pipe that this shell reads: the read waits
# for the line without polling, and ends empty if Xvfb dies first, or after
# xvfb_start_seconds if it neither starts nor dies. Xvfb's own output goes to
# its log: nothing it leaves behind holds CTest's pipe open.
# No auto-repeat (-r): on a loaded machine the server may not read a key's
# release, which xdotool sent at once, until past the repeat delay, and then
# repeats the key as if the user held it ("abc" typed as "aabc").
mkfifo "$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -r $xvfb_gl 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
read -r -t "$xvfb_start_seconds" display <"$out/display" || true
if [ -z "$display" ]; then
  echo "run-gui-test: Xvfb did not start within $xvfb_start_seconds s"; cat "$out/xvfb.log"; exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY

# Not exec: the trap must still stop Xvfb when the test ends.
"$@" &
test_pid=$!
wait "$test_pid"
status=$?
test_pid=""
exit $status
