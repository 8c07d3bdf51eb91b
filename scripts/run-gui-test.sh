#!/usr/bin/env bash
# Runs one GoogleTest executable of GUI tests against real GTK 4 under its own
# Xvfb: every test case in a process of its own (the GTK bridge's state is
# process-wide), each ended by a watchdog when it hangs.
#   scripts/run-gui-test.sh <test-executable> [per-case timeout in seconds]
set -uo pipefail
exe=$1
limit=${2:-60}

export GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory
# No session bus: GTK would otherwise spend a second looking for one per process.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
# GTK, GLib and fontconfig keep caches for the life of the process.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/gui-lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

if [ -z "${JX_GUI_INNER:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/install-deps.sh test)"; exit 1; }
  JX_GUI_INNER=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

cases=$("$exe" --gtest_list_tests | awk '
  /^[^ ]/ { suite = $1; next }
  /^  /   { print suite $1 }')
# A few cases at once on the one display; each keeps its own output.
jobs=${JX_GUI_JOBS:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
key() { echo "${1//\//_}"; }
run_case() {
  local k; k=$(key "$1")
  timeout -k 5 "$limit" "$exe" --gtest_filter="$1" --gtest_brief=1 >"$out/$k.log" 2>&1
  echo $? >"$out/$k.rc"
}
running=0
for c in $cases; do
  if [ $running -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  run_case "$c" &
  running=$((running + 1))
done
wait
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
