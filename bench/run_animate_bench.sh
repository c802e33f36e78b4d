#!/bin/sh
# surfkit animate against one surfkit render of the same scene, whole processes
# on every core, headless: the median of RUNS runs of each, and their ratio.
#   72 frames of twosurf.toml as a GIF (and as MP4 and WebP) / one render of it;
#   a 640x480 figure turntable of 72 frames as MP4 (and GIF) / one 640x480
#   figure render of it: twosurf.toml drawn as a figure, or FIGURE=SCENE.toml.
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

# The median wall time of $runs runs of the command, in seconds.
median() {
  for i in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "run_animate_bench.sh: failed: $*" >&2; echo 0; return; }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
  done | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

report() {  # what, seconds, base seconds
  printf '%-58s %8.3f s  %5.1fx\n' "$1" "$2" "$(echo "$2 / $3" | bc -l)"
}

twosurf=$root/examples/scenes/twosurf.toml
one=$(median "$surfkit" render "$twosurf")
printf '%-58s %8.3f s\n' "surfkit render twosurf.toml" "$one"
report "surfkit animate twosurf.toml -o t.gif (72 frames)" "$(median "$surfkit" animate "$twosurf" -o t.gif)" "$one"
report "surfkit animate twosurf.toml -o t.mp4" "$(median "$surfkit" animate "$twosurf" -o t.mp4)" "$one"
report "surfkit animate twosurf.toml -o t.webp" "$(median "$surfkit" animate "$twosurf" -o t.webp)" "$one"
report "  the same GIF, frames one at a time (--threads 1)" "$(median "$surfkit" animate "$twosurf" -o t.gif --threads 1)" "$one"

# The figure's own renderer: the scene's, or the figure for a screen scene.
set -- --size 640x480
[ -z "$figure_set" ] || set -- "$@" --set "$figure_set"
figure_one=$(median "$surfkit" render "$FIGURE" "$@" -o f.png)
printf '%-58s %8.3f s\n' "surfkit render $(basename "$FIGURE") $* (figure)" "$figure_one"
report "surfkit animate $(basename "$FIGURE") (figure) -o f.mp4" \
  "$(median "$surfkit" animate "$FIGURE" "$@" -o f.mp4)" "$figure_one"
report "surfkit animate $(basename "$FIGURE") (figure) -o f.gif" \
  "$(median "$surfkit" animate "$FIGURE" "$@" -o f.gif)" "$figure_one"
