"""render from several Python threads: one render at a time inside, the GIL
free meanwhile."""
import threading
import time
import tomllib

import numpy as np
import pytest

import surfkit
from conftest import DEMO_SCENE
from test_render import command_image, needs_command


@needs_command
def test_two_threads_rendering_at_once_get_their_own_pictures(tmp_path, twosurf_image):
    side_view = command_image(tmp_path, "view.direction=[1, 0, 0]")
    jobs = [({"threads": None}, twosurf_image), ({"direction": (1, 0, 0), "threads": 1}, side_view)]
    start = threading.Barrier(len(jobs))
    results = [[] for _ in jobs]

    def draw(index):
        start.wait()
        for _ in range(4):
            results[index].append(surfkit.render(DEMO_SCENE, **jobs[index][0]))

    threads = [threading.Thread(target=draw, args=(i,)) for i in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for (_, expected), pictures in zip(jobs, results):
        assert len(pictures) == 4
        for picture in pictures:
            np.testing.assert_array_equal(picture, expected)


def test_other_threads_run_while_a_render_draws():
    with open(DEMO_SCENE, "rb") as f:
        scene = tomllib.load(f)
    scene["view"]["steps"] = [250, 250]  # a few tenths of a second on one thread
    ticks, stop = [], threading.Event()

    def count():
        while not stop.is_set():
            ticks.append(time.perf_counter())

    counter = threading.Thread(target=count)
    counter.start()
    try:
        begin = time.perf_counter()
        surfkit.render(scene, threads=1)
        end = time.perf_counter()
    finally:
        stop.set()
        counter.join()
    # Held through the drawing, the GIL would leave the counter no tick inside it;
    # released, every tenth of the drawing holds ticks.
    tenth = (end - begin) / 10
    counts = np.histogram(ticks, bins=10, range=(begin, end))[0]
    assert (counts[1:-1] > 0).all(), f"ticks per tenth of the render ({tenth * 1e3:.0f} ms each): {counts}"
