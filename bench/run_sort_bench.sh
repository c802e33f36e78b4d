#!/bin/sh
# Runs sort_bench once per file size, each in a process of its own, so that
# peak_rss_kib of one size is not the high-water mark left by a larger one.
# Usage: bench/run_sort_bench.sh [build-dir]   (default: build)
set -e
build=${1:-build}
bench="$build/bench/sort_bench"
[ -x "$bench" ] || { echo "run_sort_bench.sh: $bench not built" >&2; exit 1; }
for n in 5000 20000 80000; do
  "$bench" --benchmark_filter="BM_SortPatchFile/$n\$" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "^BM_"
done
