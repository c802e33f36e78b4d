#!/bin/sh
# Whether two builds draw the same figure bytes: every examples/scenes/*.toml
# as a figure PNG at two sizes on 1 and 15 threads, and a short turntable of
# each as a GIF, from both builds, compared with cmp; and the screen scenes'
# turntables (their frames after the first replay the first's curves). For
# changes to the drawing that must keep every byte.
# Usage: bench/compare_drawing_bytes.sh BASE-BUILD-DIR NEW-BUILD-DIR
set -e
[ $# -eq 2 ] || { echo "usage: $0 BASE-BUILD-DIR NEW-BUILD-DIR" >&2; exit 2; }
base=$(cd "$1" && pwd)/tools/surfkit
new=$(cd "$2" && pwd)/tools/surfkit
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
same=0 differ=0
check() {  # name, then the arguments after the program
  name=$1
  shift
  "$base" "$@" -o "$work/base.$name" >/dev/null 2>&1 || { echo "base failed: $*" >&2; exit 1; }
  "$new" "$@" -o "$work/new.$name" >/dev/null 2>&1 || { echo "new failed: $*" >&2; exit 1; }
  if cmp -s "$work/base.$name" "$work/new.$name"; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "differ: $*"
  fi
}
cd "$work"
for scene in "$root"/examples/scenes/*.toml; do
  for size in 640x480 333x217; do
    for threads in 1 15; do
      check png render "$scene" --set output.renderer=figure --size "$size" --threads "$threads" -q
    done
  done
  check png render "$scene" --set output.renderer=figure --set figure.samples=1 --size 200x150 -q
  check png render "$scene" --set output.renderer=figure --set figure.samples=5 --size 200x150 -q
  check gif animate "$scene" --set output.renderer=figure --size 320x240 --frames 6 --quiet
  if grep -q '^renderer = "screen"' "$scene"; then
    check gif animate "$scene" --frames 6 --quiet
  fi
done
echo "same: $same, differ: $differ"
[ "$differ" -eq 0 ]
