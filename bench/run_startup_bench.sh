#!/bin/sh
# Start-up cost of the surfkit command: the shared libraries it maps, the median
# of 20 "surfkit --help", and a whole "surfkit render" of the demo scene beside
# "twosurf x", on one CPU (--threads 1) and on every CPU, run in turns (medians
# of 21 each, wall and CPU time, minor page faults); then the same scene with
# its later layers drawn over everything (hidden = false: the same picture
# here), which measures what drawing them hidden costs.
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
import os, resource, statistics, subprocess, sys, time
surfkit, twosurf, scene = sys.argv[1:4]
def run(argv):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = (time.perf_counter() - start) * 1000
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000
    return wall, cpu, after.ru_minflt - before.ru_minflt
help_ms = [run([surfkit, "--help"])[0] for _ in range(20)]
print(f"surfkit --help: median {statistics.median(help_ms):.1f} ms of 20")
one_cpu = str(sorted(os.sched_getaffinity(0))[-1])
# The later layers of the scene with hidden = false.
layers = open(scene).read().split("[[layers]]")
plain = "plain.toml"
open(plain, "w").write(layers[0] + "[[layers]]" + layers[1] + "".join("[[layers]]\nhidden = false" + l for l in layers[2:]))
cases = [("one CPU", ["taskset", "-c", one_cpu, surfkit, "render", "--threads", "1", scene],
          ["taskset", "-c", one_cpu, twosurf, "x"]),
         ("every CPU", [surfkit, "render", scene], [twosurf, "x"]),
         ("one CPU, hidden = false", ["taskset", "-c", one_cpu, surfkit, "render", "--threads", "1", plain],
          ["taskset", "-c", one_cpu, twosurf, "x"])]
for label, render, demo in cases:
    run(render), run(demo)
    a, b = [], []
    for _ in range(21):
        a.append(run(render))
        b.append(run(demo))
    wa, wb = statistics.median(x[0] for x in a), statistics.median(x[0] for x in b)
    ca, cb = statistics.median(x[1] for x in a), statistics.median(x[1] for x in b)
    fa, fb = statistics.median(x[2] for x in a), statistics.median(x[2] for x in b)
    print(f"{label}: surfkit render {wa:.1f} ms (CPU {ca:.1f}, {fa:.0f} faults); "
          f"twosurf x {wb:.1f} ms (CPU {cb:.1f}, {fb:.0f} faults); ratio {wa / wb:.2f}x wall, {ca / cb:.2f}x CPU")
PY
