#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build over its seed corpus.
#   scripts/fuzz.sh BUILD_DIR LIBFUZZER_OPTIONS...   e.g. -runs=4000, -max_total_time=300
# New inputs go to BUILD_DIR/fuzz-work/<reader> (the corpus in the repository is
# only read); a crash leaves its input in BUILD_DIR/fuzz-crashes and fails the run.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
status=0
mkdir -p "$build/fuzz-crashes"
for dir in "$here"/fuzz/*/; do
  reader=$(basename "$dir")
  bin="$build/bin/fuzz_$reader"
  [ -x "$bin" ] || continue
  work="$build/fuzz-work/$reader"
  mkdir -p "$work"
  echo "== fuzz_$reader $*"
  if ! "$bin" "$@" -max_len=65536 -timeout=20 -rss_limit_mb=2560 -print_final_stats=0 \
       -artifact_prefix="$build/fuzz-crashes/$reader-" "$work" "$dir/corpus" >"$build/fuzz-$reader.log" 2>&1; then
    echo "fuzz_$reader failed; see $build/fuzz-$reader.log and $build/fuzz-crashes/"
    tail -40 "$build/fuzz-$reader.log"
    status=1
  else
    tail -1 "$build/fuzz-$reader.log"
  fi
done
exit $status
