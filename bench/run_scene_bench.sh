#!/bin/sh
# A whole "surfkit render examples/scenes/twosurf.toml" against a whole
# "twosurf x", headless, with their default threads and with one thread each on
# one CPU; then reading and compiling the scene (scene_bench). Needs hyperfine.
# Usage: bench/run_scene_bench.sh [build-dir]   (default: build)
set -e
build=$(cd "${1:-build}" && pwd)
scene=$(cd "$(dirname "$0")/.." && pwd)/examples/scenes/twosurf.toml
for p in "$build/tools/surfkit" "$build/twosurf" "$build/bench/scene_bench"; do
  [ -x "$p" ] || { echo "run_scene_bench.sh: $p not built" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "run_scene_bench.sh: hyperfine not found" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
hyperfine -N -w 5 -r 40 "$build/tools/surfkit render $scene" "$build/twosurf x"
hyperfine -N -w 3 -r 20 "taskset -c 2 $build/tools/surfkit render --threads 1 $scene" "taskset -c 2 $build/twosurf x"
"$build/bench/scene_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "^BM_"
