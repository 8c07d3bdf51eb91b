#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build over its seed corpus, JOBS targets at a
# time (each target is one process on one core).
#   scripts/fuzz.sh BUILD_DIR LIBFUZZER_OPTIONS...   e.g. -runs=4000, -max_total_time=300
# New inputs go to BUILD_DIR/fuzz-work/<reader> (the corpus in the repository is
# only read); a crash leaves its input in BUILD_DIR/fuzz-crashes and fails the run.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
jobs=${JOBS:-$(nproc)}
mkdir -p "$build/fuzz-crashes"

run_one() {
  local reader=$1; shift
  local dir="$here/fuzz/$reader"
  local work="$build/fuzz-work/$reader"
  mkdir -p "$work"
  "$build/bin/fuzz_$reader" "$@" -max_len=65536 -timeout=20 -rss_limit_mb=2560 -print_final_stats=0 \
    -artifact_prefix="$build/fuzz-crashes/$reader-" "$work" "$dir/corpus" >"$build/fuzz-$reader.log" 2>&1
  echo $? >"$build/fuzz-$reader.status"
}

readers=()
for dir in "$here"/fuzz/*/; do
  reader=$(basename "$dir")
  [ -x "$build/bin/fuzz_$reader" ] || continue
  readers+=("$reader")
  rm -f "$build/fuzz-$reader.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$reader" "$@" &
done
wait

status=0
for reader in "${readers[@]}"; do
  echo "== fuzz_$reader $*"
  if [ "$(cat "$build/fuzz-$reader.status" 2>/dev/null)" != 0 ]; then
    echo "fuzz_$reader failed; see $build/fuzz-$reader.log and $build/fuzz-crashes/"
    tail -40 "$build/fuzz-$reader.log"
    status=1
  else
    tail -1 "$build/fuzz-$reader.log"
  fi
done
exit $status
