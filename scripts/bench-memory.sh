#!/usr/bin/env bash
# Runs each memory benchmark of the text benchmarks in a fresh process, once
# per repetition: in the process that ran every other benchmark first, the
# heap would hand back memory they freed and the figures would depend on what
# ran before. Leaves bench_text-memory-<n>.json beside the other results.
#   scripts/bench-memory.sh <bench_text> <results-folder> [repetitions]
set -euo pipefail
bench=$1
out=$2
reps=${3:-5}
here=$(dirname "$0")
n=0
status=0
for rep in $(seq "$reps"); do
  for name in 'BM_StyledTextMemory/prose:0' 'BM_StyledTextMemory/prose:1' \
              'BM_StyledTextMemoryPango/prose:0' 'BM_StyledTextMemoryPango/prose:1'; do
    n=$((n + 1))
    "$here/run-bench.sh" "$bench" --benchmark_filter="^${name}/" \
      --benchmark_out="$out/bench_text-memory-$n.json" --benchmark_out_format=json >/dev/null || status=1
  done
done
exit $status
