#!/bin/sh
# Whole "surfkit render" processes of bench/twosurf_figure.toml (1920 x 1080)
# to PNG, SVG and PDF: the best wall time of 7 runs and the peak RSS of each
# (GNU time), the files' sizes; then vector_bench (pairwise splitting against
# a BSP tree, and the writers in the process).
# Usage: bench/run_vector_bench.sh [build-dir]   (default: build)
set -e
build=$(cd "${1:-build}" && pwd)
scene=$(cd "$(dirname "$0")" && pwd)/twosurf_figure.toml
for p in "$build/tools/surfkit" "$build/bench/vector_bench" /usr/bin/time; do
  [ -x "$p" ] || { echo "run_vector_bench.sh: $p not found" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for ext in png svg pdf; do
  best=""
  for run in 1 2 3 4 5 6 7; do
    /usr/bin/time -f "%e %M" -o t "$build/tools/surfkit" render "$scene" -o fig.$ext
    set -- $(cat t)
    if [ -z "$best" ] || [ "$(echo "$1 < $best" | bc)" = 1 ]; then best=$1; rss=$2; fi
  done
  echo "$ext: $best s, $rss KB peak, $(wc -c < fig.$ext) bytes"
done
"$build/bench/vector_bench" --benchmark_counters_tabular=true 2>/dev/null | grep -E "^BM_|^-|Benchmark"
