#!/bin/sh
# surfkit animate against one surfkit render of the same scene, whole processes
# on every core, headless: the median of RUNS runs of each, and their ratio.
#   72 frames of twosurf.toml as a GIF (and as MP4 and WebP) / one render of it;
#   a 640x480 figure turntable of 72 frames as MP4 (and GIF) / one 640x480
#   figure render of it: twosurf.toml drawn as a figure, or FIGURE=SCENE.toml.
#   The same for a 1280 x 960 figure turntable of the example sphere, whose
#   peak memory the KB column shows.
# Usage: bench/run_animate_bench.sh [build-dir]   (RUNS=7 by default)
set -e
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
surfkit=$build/tools/surfkit
[ -x "$surfkit" ] || { echo "run_animate_bench.sh: $surfkit not built" >&2; exit 1; }
runs=${RUNS:-7}
figure_set=
if [ -n "$FIGURE" ]; then FIGURE=$(realpath "$FIGURE"); else FIGURE=$root/examples/scenes/twosurf.toml; figure_set=output.renderer=figure; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY

# The medians of $runs runs of the command: wall seconds (to the microsecond:
# a lone render takes a few hundredths), CPU seconds (user and system, its
# drawing processes included) and peak resident KB (of the largest process),
# on one line.
median() {
  /usr/bin/python3 - "$runs" "$@" <<'PY'
import os, subprocess, sys, time
runs, argv = int(sys.argv[1]), sys.argv[2:]
walls, cpus, kbs = [], [], []
for _ in range(runs):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        print("run_animate_bench.sh: failed: " + " ".join(argv), file=sys.stderr)
        wall, usage = 0, None
    walls.append(wall)
    cpus.append(usage.ru_utime + usage.ru_stime if usage else 0)
    kbs.append(usage.ru_maxrss if usage else 0)
# The middle run of each when sorted, as the script always took.
mid = (runs + 1) // 2 - 1
print(f"{sorted(walls)[mid]:.6f} {sorted(cpus)[mid]:.6f} {sorted(kbs)[mid]}")
PY
}

base() {  # what, "wall cpu kb"
  set -- "$1" $2
  printf '%-58s %8.3f s         cpu %6.2f s  %8d KB\n' "$1" "$2" "$3" "$4"
}

report() {  # what, "wall cpu kb", base "wall cpu kb"
  what=$1
  set -- $2 $3
  printf '%-58s %8.3f s  %5.1fx  cpu %6.2f s  %8d KB\n' "$what" "$1" "$(echo "$1 / $4" | bc -l)" "$2" "$3"
}

twosurf=$root/examples/scenes/twosurf.toml
one=$(median "$surfkit" render "$twosurf")
base "surfkit render twosurf.toml" "$one"
report "surfkit animate twosurf.toml -o t.gif (72 frames)" "$(median "$surfkit" animate "$twosurf" -o t.gif)" "$one"
report "surfkit animate twosurf.toml -o t.mp4" "$(median "$surfkit" animate "$twosurf" -o t.mp4)" "$one"
report "surfkit animate twosurf.toml -o t.webp" "$(median "$surfkit" animate "$twosurf" -o t.webp)" "$one"
report "  the same GIF, frames one at a time (--threads 1)" "$(median "$surfkit" animate "$twosurf" -o t.gif --threads 1)" "$one"

# The figure's own renderer: the scene's, or the figure for a screen scene.
set -- --size 640x480
[ -z "$figure_set" ] || set -- "$@" --set "$figure_set"
figure_one=$(median "$surfkit" render "$FIGURE" "$@" -o f.png)
base "surfkit render $(basename "$FIGURE") $* (figure)" "$figure_one"
report "surfkit animate $(basename "$FIGURE") (figure) -o f.mp4" \
  "$(median "$surfkit" animate "$FIGURE" "$@" -o f.mp4)" "$figure_one"
report "surfkit animate $(basename "$FIGURE") (figure) -o f.gif" \
  "$(median "$surfkit" animate "$FIGURE" "$@" -o f.gif)" "$figure_one"

# Memory: a turntable of the example sphere as a figure at its own 1280 x 960.
sphere=$root/examples/scenes/sphere.toml
sphere_one=$(median "$surfkit" render "$sphere" -o s.png)
base "surfkit render sphere.toml (1280 x 960 figure)" "$sphere_one"
report "surfkit animate sphere.toml -o s.mp4" "$(median "$surfkit" animate "$sphere" -o s.mp4)" "$sphere_one"
report "surfkit animate sphere.toml -o s.gif" "$(median "$surfkit" animate "$sphere" -o s.gif)" "$sphere_one"
