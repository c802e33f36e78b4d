#!/bin/bash
# The checksums of every file each example scene writes (and of its PNG) at
# 50, 200 and 800 steps, every steps key of the scene set to N: run it for two
# builds, or two thread counts, and diff the outputs; speed work must leave
# them alike.
# Usage: bench/run_steps_checksums.sh [build-dir [threads]]   (build, 0: every CPU)
set -e
build=$(cd "${1:-build}" && pwd); threads=${2:-0}
scenes=$(cd "$(dirname "$0")/.." && pwd)/examples/scenes
[ -x "$build/tools/surfkit" ] || { echo "run_steps_checksums.sh: $build/tools/surfkit not built" >&2; exit 1; }
unset DISPLAY WAYLAND_DISPLAY
for n in 50 200 800; do
  for path in "$scenes"/*.toml; do
    name=$(basename "$path" .toml)
    work=$(mktemp -d)
    sed -E "s/^steps = \[[0-9]+, *[0-9]+\]/steps = [$n, $n]/" "$path" > "$work/$name.toml"
    if ! (cd "$work" && "$build/tools/surfkit" render --threads "$threads" "$name.toml" -o out.png >/dev/null 2>err.txt); then
      echo "$n $name FAILED: $(cat "$work/err.txt")"
    fi
    rm -f "$work/$name.toml" "$work/err.txt"
    (cd "$work" && for f in $(ls | sort); do echo "$n $name $f $(sha1sum < "$f" | cut -c1-16)"; done)
    rm -rf "$work"
  done
done
