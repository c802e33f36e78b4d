#!/bin/sh
# The demo's two surfaces at 1920 x 1080, whole processes side by side: `surfkit
# render` of figure_twosurf.toml (16 samples a pixel), matplotlib's plot_surface
# and gnuplot's pm3d on the same two 50 x 50 surfaces; and "surfkit+", the whole
# of twosurf.toml as a figure (its wires and the searched curves as well). Each is run
# RUNS times (default 5); the median wall time and the largest peak RSS print.
#   bench/figure_peers.sh [BUILD_DIR] [RUNS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure() {
  name=$1
  shift
  i=0
  : >"$work/times"
  while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -f "%e %M" -o "$work/one" "$@" >/dev/null 2>&1
    cat "$work/one" >>"$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | awk -v n="$name" '{t[NR] = $1; if ($2 > m) m = $2} END {printf "%-12s %6.3f s  %6.1f MB\n", n, t[int((NR + 1) / 2)], m / 1024}'
}
cd "$work"
measure surfkit "$build/tools/surfkit" render "$here/figure_twosurf.toml"
measure "surfkit+" "$build/tools/surfkit" render "$here/../examples/scenes/twosurf.toml" --set output.renderer=figure \
  --size 1920x1080 -o surfkit-all.png -q
measure matplotlib /usr/bin/python3 "$here/figure_matplotlib.py" matplotlib.png
measure gnuplot gnuplot -e "out='gnuplot.png'" "$here/figure_gnuplot.gp"
