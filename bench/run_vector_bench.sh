#!/bin/sh
# Whole "surfkit render" processes of bench/twosurf_figure.toml (1920 x 1080)
# to PNG, SVG and PDF, and the files' sizes; then vector_bench (pairwise
# splitting against a BSP tree, and the writers in the process). Needs hyperfine.
# Usage: bench/run_vector_bench.sh [build-dir]   (default: build)
set -e
build=$(cd "${1:-build}" && pwd)
scene=$(cd "$(dirname "$0")" && pwd)/twosurf_figure.toml
for p in "$build/tools/surfkit" "$build/bench/vector_bench"; do
  [ -x "$p" ] || { echo "run_vector_bench.sh: $p not built" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "run_vector_bench.sh: hyperfine not found" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
hyperfine -N -w 2 -r 10 "$build/tools/surfkit render $scene -o fig.png" \
  "$build/tools/surfkit render $scene -o fig.svg" "$build/tools/surfkit render $scene -o fig.pdf"
ls -l fig.png fig.svg fig.pdf | awk '{print $9, $5, "bytes"}'
"$build/bench/vector_bench" --benchmark_counters_tabular=true 2>/dev/null | grep -E "^BM_|^-|Benchmark"
