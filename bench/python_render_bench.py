#!/usr/bin/env python3
"""surfkit.render against the command's drawing of the same scene, both in
process: renders by the Python module and by bench/scene_render_bench (the
command's reading and drawing, with the layers' files private as render's
are), one thread and every CPU. Rounds alternate the two sides, and which goes
first, so that a change in the machine's load falls on both; each side warms up
once per process. Prints the median and the best of every render of each side.

    PYTHONPATH=build/python python3 bench/python_render_bench.py build [SCENE.toml] [rounds] [per_round]
"""
import os
import statistics
import subprocess
import sys
import time

import surfkit

build = sys.argv[1] if len(sys.argv) > 1 else "build"
here = os.path.dirname(os.path.abspath(__file__))
scene = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "examples", "scenes", "twosurf.toml")
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 16
per_round = int(sys.argv[4]) if len(sys.argv) > 4 else 5
command = os.path.join(build, "bench", "scene_render_bench")


def python_side(threads):
    times = []
    for _ in range(per_round):
        start = time.perf_counter()
        surfkit.render(scene, threads=threads)
        times.append((time.perf_counter() - start) * 1e3)
    return times


def command_side(threads):
    out = subprocess.run([command, scene, str(per_round), str(threads)], check=True, capture_output=True,
                         text=True).stdout
    line = next(l for l in out.splitlines() if l.startswith("times "))
    return [float(t) for t in line.split()[1:]]


for threads in (1, 0):
    surfkit.render(scene, threads=threads)  # the warm-up
    python_ms, command_ms = [], []
    for r in range(rounds):
        sides = [(python_side, python_ms), (command_side, command_ms)]
        for side, times in sides if r % 2 == 0 else sides[::-1]:
            times += side(threads)
    py, cmd = statistics.median(python_ms), statistics.median(command_ms)
    print(f"threads {threads or 'all'} ({len(python_ms)} renders a side): "
          f"surfkit.render median {py:.2f} ms, best {min(python_ms):.2f} ms | "
          f"the command's drawing median {cmd:.2f} ms, best {min(command_ms):.2f} ms | "
          f"ratio {py / cmd:.3f} (median), {min(python_ms) / min(command_ms):.3f} (best)")
