#!/usr/bin/env bash
# The GUI test runner and the GUI test programs end within seconds whatever
# holds them, and say what held them: a test process that hangs at exit after
# its case passed, an X server that does not end on SIGTERM, an X server that
# neither starts nor dies. Each of these held its case until CTest's limit.
#   tests/scripts/run-gui-test_test.sh <runner> <GTK test program> <hang-at-exit library>
set -uo pipefail
runner=$1 program=$2 hang=$3
# Any short case that passes.
filter=--gtest_filter=GtkTables.RowsCellsAndTitlesComeFromTheTable
xvfb=$(command -v Xvfb) || { echo "Xvfb is missing"; exit 1; }
work=$(mktemp -d)
# The X server the stubborn stand-in starts outlives it, as intended: ended
# here once its check is done.
end_stubborns() {
  if [ -f "$work/stubborn/pid" ]; then kill "$(cat "$work/stubborn/pid")" 2>/dev/null; rm -f "$work/stubborn/pid"; fi
}
trap 'end_stubborns; rm -rf "$work"' EXIT

# An X server that ignores SIGTERM (it starts the real one and waits), and
# one that never writes its display number and never ends by itself.
mkdir -p "$work/stubborn" "$work/silent"
cat >"$work/stubborn/Xvfb" <<STUB
#!/usr/bin/env bash
trap '' TERM
"$xvfb" "\$@" &
echo \$! >"$work/stubborn/pid"
wait
STUB
printf '#!/bin/sh\nexec sleep 600\n' >"$work/silent/Xvfb"
chmod +x "$work/stubborn/Xvfb" "$work/silent/Xvfb"

failures=0
# check WHAT STATUS TEXT SECONDS [VAR=VALUE...] -- COMMAND...: the runner, run
# with the environment given, ends within SECONDS with STATUS and prints TEXT
# (a grep pattern; "" for none). The bounds leave room for a loaded machine;
# what they catch held the case for good. An outer bound keeps a hang from
# hanging this.
check() {
  local what=$1 want=$2 text=$3 limit=$4
  shift 4
  local env=()
  while [ "$1" != "--" ]; do env+=("$1"); shift; done
  shift
  local start=$SECONDS status
  env "${env[@]}" timeout -k 5 $((limit + 5)) "$runner" "$@" >"$work/out" 2>&1
  status=$?
  local took=$((SECONDS - start))
  local bad=""
  [ "$status" -eq "$want" ] || bad="status $status, not $want; "
  [ "$took" -le "$limit" ] || bad+="took $took s, more than $limit; "
  if [ -n "$text" ] && ! grep -q -- "$text" "$work/out"; then bad+="no \"$text\" in its output; "; fi
  if [ -n "$bad" ]; then
    echo "FAILED: $what: $bad the output:"
    sed 's/^/    /' "$work/out"
    failures=$((failures + 1))
  else
    echo "ok: $what ($took s)"
  fi
}

check "a case that passes and exits" 0 "PASSED" 120 -- "$program" --gtest_brief=1 "$filter"
check "a test process hanging at exit after its case passed" 124 "has not exited 2 s after its cases ended" 120 \
  JX_TEST_EXIT_SECONDS=2 -- env LD_PRELOAD="$hang" "$program" --gtest_brief=1 "$filter"
check "an X server that does not end on SIGTERM" 0 "Xvfb did not end within" 120 \
  PATH="$work/stubborn:$PATH" -- "$program" --gtest_brief=1 "$filter"
end_stubborns
check "an X server that neither starts nor dies" 1 "Xvfb did not start within 2 s" 60 \
  PATH="$work/silent:$PATH" JX_XVFB_START_SECONDS=2 -- "$program" --gtest_brief=1 "$filter"
exit $((failures > 0))
