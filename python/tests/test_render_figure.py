"""render of a figure scene: an (H, W, 3) FigureImage of the figure `surfkit
render` writes, the same on any thread count, shown in Jupyter as that PNG."""
import os
import struct
import threading
import zlib

import numpy as np

import surfkit
from conftest import SOURCE_DIR

SADDLE = os.path.join(SOURCE_DIR, "examples", "scenes", "saddle.toml")
SMALL = {"figure": {"size": [200, 150], "samples": 4},
         "surfaces": {"s": {"x": "u", "y": "v", "z": "u*v", "u": [-1, 1], "v": [-1, 1]}},
         "layers": [{"kind": "shaded", "surface": "s", "style": {"colormap": "plasma"}}]}


def rgb_pixels(data):
    """The pixels of an unfiltered 8-bit RGB PNG, as the figure writes it."""
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", data[pos + 8:pos + 18])
            assert (depth, colour_type) == (8, 2)
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    rows = np.frombuffer(zlib.decompress(idat), dtype=np.uint8).reshape(height, 1 + 3 * width)
    assert not rows[:, 0].any(), "no row filtered"
    return rows[:, 1:].reshape(height, width, 3)


def test_a_figure_is_the_commands_png(tmp_path):
    image = surfkit.render(SADDLE, threads=1)
    assert isinstance(image, surfkit.FigureImage)
    assert image.shape == (960, 1280, 3) and image.dtype == np.uint8
    surfkit.save_figure(SADDLE, tmp_path / "s.png")
    written = (tmp_path / "s.png").read_bytes()
    assert image._repr_png_() == written
    assert np.array_equal(rgb_pixels(written), np.asarray(image))


def test_threads_and_parallel_calls_give_the_same_bytes():
    one = surfkit.render(SMALL, threads=1)
    results = [None] * 4

    def draw(i):
        results[i] = surfkit.render(SMALL, threads=i)

    workers = [threading.Thread(target=draw, args=(i,)) for i in range(4)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    for r in results:
        assert np.array_equal(r, one)
    turned = surfkit.render(SMALL, direction=[0, -1, 1])
    assert not np.array_equal(turned, one)
    assert type(one.max()) is np.uint8
