#!/bin/bash
# The screen path's speed figures of two builds side by side, each measured in
# alternation with the other: whole processes (wall and CPU medians), the
# shaded picture's stages in process (render_bench) and an intersection layer
# in process (scene_render_bench). The scenes are the demo's, cut down: its
# shaded layer alone and its two intersection layers alone, at a given grid.
# Usage: bench/run_speed_table.sh BEFORE-BUILD AFTER-BUILD [runs]   (runs: 7)
set -e
before=$(cd "$1" && pwd); after=$(cd "$2" && pwd); runs=${3:-7}
demo=$(cd "$(dirname "$0")/.." && pwd)/examples/scenes/twosurf.toml
for b in "$before" "$after"; do
  for p in tools/surfkit twosurf bench/render_bench bench/scene_render_bench; do
    [ -x "$b/$p" ] || { echo "run_speed_table.sh: $b/$p not built" >&2; exit 1; }
  done
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT; cd "$work"
unset DISPLAY WAYLAND_DISPLAY
# scene KIND STEPS: the demo's shaded layer ("shaded") or intersection layers
# ("curve") alone, or all of it ("demo"), into before/ and after/; a build that
# does not know [output] renderer (older than the renderers beside the screen)
# takes the scene without it, which then means the screen too.
scene() {
  awk -v kind="$1" -v n="$2" '
    /^\[\[layers\]\]/ { layer++ } /^\[output\]/ { layer = 99 }
    kind == "demo" { print; next }
    /^steps = / { $0 = "steps = [" n ", " n "]" }
    layer == 0 || layer == 99 || (kind == "shaded" && layer == 1) || (kind == "curve" && layer >= 4 && layer < 99)' \
    "$demo" > "$1$2.toml"
}
scene shaded 200; scene shaded 800; scene curve 800; scene demo 50
for side in before after; do
  mkdir "$side"
  if (cd "$side" && "${!side}/tools/surfkit" render ../demo50.toml >/dev/null 2>&1); then
    cp ./*.toml "$side"
  else
    for f in ./*.toml; do grep -v '^renderer = ' "$f" > "$side/$f"; done
  fi
  rm -f "$side"/*.DAT "$side"/*.IMG
done
# med LIST: the median of the numbers.
med() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# whole BUILD ARGS...: "wall cpu" medians over the runs of a whole process.
declare -A wall cpu
time_pair() {  # time_pair KEY ARGS... (ARGS use @ for the build directory)
  local key=$1; shift
  for i in $(seq "$runs"); do
    for side in before after; do
      local b=${!side}
      local cmd=("${@//@/$b}")
      # The wall time to the microsecond (time's own %e is to 10 ms, a quarter
      # of a 200-step picture on every core), the CPU time from time.
      (cd "$side" && s=$EPOCHREALTIME && /usr/bin/time -o ../times.txt -f "%U %S" "${cmd[@]}" >/dev/null 2>&1;
       echo "$s $EPOCHREALTIME" > ../wall.txt)
      local t; t=$(tail -1 times.txt)
      wall[$key,$side]+="$(awk '{printf "%.4f", $2 - $1}' wall.txt) "
      cpu[$key,$side]+="$(echo "$t" | awk '{print $1 + $2}') "
    done
  done
}
time_pair s200_1 @/tools/surfkit render --threads 1 shaded200.toml
time_pair s200_n @/tools/surfkit render shaded200.toml
time_pair s800_1 @/tools/surfkit render --threads 1 shaded800.toml
time_pair s800_n @/tools/surfkit render shaded800.toml
time_pair demo_scene_1 taskset -c 2 @/tools/surfkit render --threads 1 demo50.toml
time_pair demo_prog_1 taskset -c 2 @/twosurf x
time_pair demo_scene_n @/tools/surfkit render demo50.toml
time_pair demo_prog_n @/twosurf x
W() { echo "${wall[$1,$2]}" | med; }
C() { echo "${cpu[$1,$2]}" | med; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
stages() { "$1/bench/render_bench" 800 3 0 | sed -E 's/.*patches ([0-9.]+) ms, sort ([0-9.]+) ms, paint ([0-9.]+) ms.*/\1 \/ \2 \/ \3 ms/'; }
curve() { (cd "$3" && "$1/bench/scene_render_bench" curve800.toml 3 "$2") | head -1 | awk '{print $2 " ms"}'; }
echo "threads: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '| measured | before | after |\n|---|---|---|\n'
for side in before after; do
  eval "r1_$side=\$(ratio \$(W s200_1 $side) \$(W s200_n $side))"
  eval "r2_$side=\$(ratio \$(W s800_1 $side) \$(W s800_n $side))"
  eval "c2_$side=\$(ratio \$(C s800_n $side) \$(C s800_1 $side))"
  eval "st_$side=\"\$(stages \${$side})\""
  eval "cv1_$side=\"\$(curve \${$side} 1 $side)\""
  eval "cvn_$side=\"\$(curve \${$side} 0 $side)\""
  eval "d1_$side=\$(ratio \$(W demo_scene_1 $side) \$(W demo_prog_1 $side))"
  eval "dn_$side=\$(ratio \$(W demo_scene_n $side) \$(W demo_prog_n $side))"
done
echo "| shaded 200 steps, all cores vs 1 thread (wall) | ${r1_before}x | ${r1_after}x |"
echo "| shaded 800 steps, all cores vs 1 thread (wall) | ${r2_before}x | ${r2_after}x |"
echo "| shaded 800 steps, CPU all cores / CPU 1 thread | ${c2_before}x ($(C s800_n before) s / $(C s800_1 before) s) | ${c2_after}x ($(C s800_n after) s / $(C s800_1 after) s) |"
echo "| shaded 800 steps, all cores, in process: patches / sort / paint | ${st_before} | ${st_after} |"
echo "| intersection layers 800 steps, in process, 1 thread / all cores | ${cv1_before} / ${cvn_before} | ${cv1_after} / ${cvn_after} |"
echo "| surfkit render twosurf.toml / twosurf, 1 core; all cores | ${d1_before}x; ${dn_before}x | ${d1_after}x; ${dn_after}x |"
echo "| shaded 200 / 800 steps whole process, all cores (wall) | $(W s200_n before) / $(W s800_n before) s | $(W s200_n after) / $(W s800_n after) s |"
echo "| shaded 200 / 800 steps whole process, 1 thread (wall) | $(W s200_1 before) / $(W s800_1 before) s | $(W s200_1 after) / $(W s800_1 after) s |"
