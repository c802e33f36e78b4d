#!/bin/sh
# Runs sort_bench once per key order and file size, each in a process of its
# own, so that peak_rss_kib of one case is not the high-water mark left by another.
# Shapes: 0 random keys, 1 organ-pipe (rising, then falling), 2 the demo's.
# Usage: bench/run_sort_bench.sh [build-dir]   (default: build)
set -e
build=${1:-build}
bench="$build/bench/sort_bench"
[ -x "$bench" ] || { echo "run_sort_bench.sh: $bench not built" >&2; exit 1; }
for shape in 0 1 2; do
  for n in 10000 80000 1000000; do
    "$bench" --benchmark_filter="BM_SortPatchFile/shape:$shape/n:$n\$" --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median"
  done
done
