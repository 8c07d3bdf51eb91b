#!/usr/bin/env bash
# Runs some benchmark programs again, several separate times, each time the
# way `make bench` runs them (its own Xvfb, BENCH_REPS repetitions in random
# order; bench_image a second time with GTK's Cairo renderer), each run into
# a folder of its own, so that scripts/bench-table.py can say which rows keep
# their result from run to run:
#   scripts/bench-runs.sh <runs> <out-folder> <program>...
#   scripts/bench-table.py <out-folder>/run-1 <out-folder>/run-2 ...
# Each run's folder gets load.txt as `make bench` writes it, with the commit
# and the start and end times. Build first (`cmake --build --preset bench`);
# pin it as `make bench` is pinned (e.g. `taskset -c 6,7`).
set -uo pipefail
runs=$1
out=$2
shift 2
here=$(dirname "$0")
reps=${BENCH_REPS:-5}
status=0
for run in $(seq "$runs"); do
  dir=$out/run-$run
  mkdir -p "$dir"
  rm -f "$dir"/*.json
  printf '%s' "$(nproc) cores, load average before the run $(cut -d' ' -f1-3 /proc/loadavg)" > "$dir/load.txt"
  start=$(date -u +%FT%TZ)
  commit=$(git -C "$here/.." rev-parse --short HEAD)
  for b in "$@"; do
    name=$(basename "$b")
    echo "== run $run: $b"
    "$here/run-bench.sh" "$b" --benchmark_out="$dir/$name.json" --benchmark_out_format=json \
      --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true || status=1
    if [ "$name" = bench_image ]; then
      echo "== run $run: $b with GTK's Cairo renderer"
      GSK_RENDERER=cairo GDK_DEBUG=gl-disable "$here/run-bench.sh" "$b" \
        --benchmark_out="$dir/bench_image_cairo.json" --benchmark_out_format=json \
        --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true || status=1
    fi
  done
  echo ", after it $(cut -d' ' -f1-3 /proc/loadavg)" >> "$dir/load.txt"
  printf 'commit %s, started %s, ended %s\n' "$commit" "$start" \
    "$(date -u +%FT%TZ)" > "$dir/run.txt"
done
exit $status
