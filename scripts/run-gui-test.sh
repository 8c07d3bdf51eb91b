#!/usr/bin/env bash
# Runs one GoogleTest executable of GUI tests against real GTK 4 under its own
# Xvfb: every test case in a process of its own (the GTK bridge's state is
# process-wide), each ended by a watchdog when it hangs.
#   scripts/run-gui-test.sh <test-executable> [per-case timeout in seconds]
set -uo pipefail
exe=$1
limit=${2:-60}

. "$(dirname "$0")/gui-env.sh"
# GTK, GLib and fontconfig keep caches for the life of the process.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/gui-lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/install-deps.sh test)"; exit 1; }
out=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$out"
}
trap cleanup EXIT

# A display of our own that never resets. An X server resets by default when
# its last client leaves, and a case that connects meanwhile cannot open the
# display: with a few cases at a time, one ending just as the next one starts
# did that on a busy machine. Xvfb picks a free display number itself and
# writes it to fd 3 once it accepts connections, so no number is chosen
# beforehand to race for with the other GUI tests CTest starts at once.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
display=""
for _ in $(seq 600); do
  # Complete once the line ends; $(...) drops the final newline.
  if [ -s "$out/display" ] && [ -z "$(tail -c 1 "$out/display")" ]; then display=$(head -n 1 "$out/display"); break; fi
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "run-gui-test: Xvfb did not start"; cat "$out/xvfb.log"; exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY

if ! list=$("$exe" --gtest_list_tests 2>"$out/list.err"); then
  echo "run-gui-test: $exe could not list its tests:"; echo "$list"; cat "$out/list.err"; exit 1
fi
cases=$(echo "$list" | awk '
  /^[^ ]/ { suite = $1; next }
  /^  /   { print suite $1 }')
# A few cases at once on the one display; each keeps its own output. Cases of
# suites named *Input drive the display's one pointer and keyboard: they run
# afterwards, one at a time.
jobs=${JX_GUI_JOBS:-3}
shared=$(echo "$cases" | grep -v '^[^.]*Input\.' || true)
alone=$(echo "$cases" | grep '^[^.]*Input\.' || true)
key() { echo "${1//\//_}"; }
run_case() {
  local k; k=$(key "$1")
  timeout -k 5 "$limit" "$exe" --gtest_filter="$1" --gtest_brief=1 >"$out/$k.log" 2>&1
  echo $? >"$out/$k.rc"
}
running=0
pids=()
for c in $shared; do
  if [ $running -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  run_case "$c" &
  pids+=($!)
  running=$((running + 1))
done
# The cases only: a bare wait would also wait for Xvfb.
[ ${#pids[@]} -gt 0 ] && wait "${pids[@]}"
for c in $alone; do run_case "$c"; done
passed=0; failed=0; failures=()
for c in $cases; do
  k=$(key "$c")
  rc=$(cat "$out/$k.rc" 2>/dev/null || echo 1)
  if [ "$rc" -eq 0 ]; then
    passed=$((passed + 1))
  else
    cat "$out/$k.log"
    [ "$rc" -eq 124 ] && echo "watchdog: $c did not finish within ${limit}s"
    failed=$((failed + 1)); failures+=("$c")
  fi
done
for c in "${failures[@]}"; do echo "FAILED: $c"; done
echo "$passed passed, $failed failed"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
