#!/usr/bin/env bash
# Runs the README's first application on the current X display, clicks it
# twice with the real pointer and checks, after each click, which count its
# window shows: its picture is compared with the reference pictures of
# 0-3 clicks (first_app_reference) and must be nearest the expected one.
# Every wait is for a state of the window, bounded only to fail.
#   click_first_app.sh APP REFERENCE_APP WORK_DIR
set -euo pipefail
app=$1 reference=$2 dir=$3
fail() { echo "first application under a display: $*" >&2; exit 1; }
"$reference" "$dir" || fail "the reference pictures were not made"
"$app" & pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
wid=$(timeout 120 xdotool search --sync --name '^First application$' | head -n 1) || fail "no window appeared"

# The count nearest the window's picture now, and its distance; -1 when the
# window gives no picture yet.
shown() {
  import-im6.q16 -window "$wid" -crop 320x120+0+0 +repage "$dir/shot.ppm" 2>/dev/null || { echo "-1 -"; return; }
  local best=-1 bestd=
  for n in 0 1 2 3; do
    local d
    d=$(compare-im6.q16 -metric AE -fuzz 8% "$dir/count-$n.ppm" "$dir/shot.ppm" null: 2>&1 || true)
    d=${d%% *}
    [[ $d =~ ^[0-9]+$ ]] || continue
    if [ -z "$bestd" ] || [ "$d" -lt "$bestd" ]; then best=$n bestd=$d; fi
  done
  echo "$best ${bestd:--}"
}

# Waits until the window shows `want` clicks (text pixels within a few of the
# reference), at most about a minute of polls.
shows() {
  local want=$1 now=
  for _ in $(seq 1200); do
    kill -0 "$pid" 2>/dev/null || fail "the application ended while showing ${now:-nothing}"
    now=$(shown)
    if [ "${now%% *}" = "$want" ] && [ "${now##* }" -le 4 ]; then return 0; fi
    sleep 0.05
  done
  fail "the window shows '$now' (count, differing pixels), not $want clicks"
}

shows 0
# Each click at a point of its own, 60 pixels from the last: two clicks at
# one spot closer than the double-click time are one multi-click, and
# xdotool's synchronous move to where the pointer already is waits about
# 15 s for a motion that never comes.
for n in 1 2; do
  xdotool mousemove --sync --window "$wid" $((100 + 60 * n)) 70 click 1
  shows "$n"
done
echo "first application under a display: counted 2 real clicks"
