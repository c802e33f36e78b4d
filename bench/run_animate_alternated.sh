#!/bin/sh
# Two builds' figure turntables taken in turns, for a before/after on a busy
# machine: for each build in each round, one 640x480 figure render of
# twosurf.toml, its 72-frame turntable as MP4 and as GIF; then each build's
# medians (wall, CPU) and the ratios to its own render.
# Usage: bench/run_animate_alternated.sh BASE-BUILD-DIR NEW-BUILD-DIR   (RUNS=15 rounds)
set -e
[ $# -eq 2 ] || { echo "usage: $0 BASE-BUILD-DIR NEW-BUILD-DIR" >&2; exit 2; }
base=$(cd "$1" && pwd)/tools/surfkit
new=$(cd "$2" && pwd)/tools/surfkit
scene=$(cd "$(dirname "$0")/.." && pwd)/examples/scenes/twosurf.toml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
/usr/bin/python3 - "${RUNS:-15}" "$scene" "$base" "$new" <<'PY'
import os, statistics, subprocess, sys, time
runs, scene, builds = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
def run(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("run_animate_alternated.sh: failed: " + " ".join(argv))
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime
figure = [scene, "--size", "640x480", "--set", "output.renderer=figure"]
kinds = {"render": ["render"] + figure + ["-o", "f.png"], "mp4": ["animate"] + figure + ["-o", "f.mp4"],
         "gif": ["animate"] + figure + ["-o", "f.gif"]}
times = {b: {k: [] for k in kinds} for b in builds}
for _ in range(runs):
    for b in builds:
        for k, argv in kinds.items():
            times[b][k].append(run([b] + argv))
for label, b in zip(("before", "after"), builds):
    m = {k: (statistics.median(t[0] for t in v), statistics.median(t[1] for t in v)) for k, v in times[b].items()}
    print(f"{label}: render {m['render'][0] * 1000:.1f} ms (CPU {m['render'][1]:.2f} s); "
          f"MP4 {m['mp4'][0] * 1000:.1f} ms (CPU {m['mp4'][1]:.2f} s) = {m['mp4'][0] / m['render'][0]:.2f}x; "
          f"GIF {m['gif'][0] * 1000:.1f} ms (CPU {m['gif'][1]:.2f} s) = {m['gif'][0] / m['render'][0]:.2f}x")
PY
