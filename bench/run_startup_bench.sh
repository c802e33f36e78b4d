#!/bin/sh
# Start-up cost of the surfkit command: the shared libraries it maps, the median
# of 20 "surfkit --help", and a whole one-thread "surfkit render" of the demo
# scene beside "twosurf x" on one CPU, run in turns (medians of 21 each).
# Usage: bench/run_startup_bench.sh [build-dir]   (default: build)
# SURFKIT_BIN and TWOSURF_BIN name other binaries to measure.
set -e
build=$(cd "${1:-build}" && pwd)
surfkit=${SURFKIT_BIN:-$build/tools/surfkit}
twosurf=${TWOSURF_BIN:-$build/twosurf}
scene=$(cd "$(dirname "$0")/.." && pwd)/examples/scenes/twosurf.toml
for p in "$surfkit" "$twosurf"; do
  [ -x "$p" ] || { echo "run_startup_bench.sh: $p not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
echo "shared libraries (ldd lines): $(ldd "$surfkit" | wc -l)"
/usr/bin/python3 - "$surfkit" "$twosurf" "$scene" <<'PY'
import statistics, subprocess, sys, time
surfkit, twosurf, scene = sys.argv[1:4]
def run(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000
help_ms = [run([surfkit, "--help"]) for _ in range(20)]
print(f"surfkit --help: median {statistics.median(help_ms):.1f} ms of 20")
render = ["taskset", "-c", "2", surfkit, "render", "--threads", "1", scene]
demo = ["taskset", "-c", "2", twosurf, "x"]
run(render), run(demo)
a, b = [], []
for _ in range(21):
    a.append(run(render))
    b.append(run(demo))
ma, mb = statistics.median(a), statistics.median(b)
print(f"surfkit render --threads 1: median {ma:.1f} ms; twosurf x: median {mb:.1f} ms; ratio {ma / mb:.2f}x")
PY
