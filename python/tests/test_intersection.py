"""intersection: every branch of a layer's curve as arrays, against the circle it
must lie on and against what `surfkit curve` writes as CSV and JSON."""
import csv
import json
import math
import os
import subprocess
import threading

import numpy as np
import pytest

import surfkit
from conftest import DEMO_SCENE

COMMAND = os.environ.get("SURFKIT_COMMAND")
needs_command = pytest.mark.skipif(not COMMAND, reason="the surfkit command is not built")

# A sphere of radius 3 cut by the plane z = 1.2, each over its own rectangle, and
# after it a torus (radii 3 and 1) cut by the plane x = 0 through its axis.
SCENE = """
[surfaces.sphere]
x = "3*sin(v)*sin(u)"
y = "3*sin(v)*cos(u)"
z = "3*cos(v)"
u = [0, "2*pi"]
v = [0, "pi"]

[surfaces.plane]
x = "u"
y = "v"
z = 1.2
u = [-4, 4]
v = [-4, 4]

[surfaces.torus]
x = "(3 + cos(v))*cos(u)"
y = "(3 + cos(v))*sin(u)"
z = "sin(v)"
u = [0, "2*pi"]
v = [0, "2*pi"]

[surfaces.wall]
x = 0
y = "u"
z = "v"
u = [-5, 5]
v = [-2, 2]

[[layers]]
kind = "intersection"
surfaces = ["sphere", "plane"]
sample_step = 0.01

[[layers]]
kind = "intersection"
surfaces = ["torus", "wall"]
sample_step = 0.01
"""


def test_the_circle_of_sphere_and_plane():
    branches = surfkit.intersection(SCENE)
    assert len(branches) == 1
    circle = branches[0]
    assert circle.dtype == np.float64 and circle.ndim == 2 and circle.shape[1] == 7
    x, y, z, u1, v1, u2, v2 = circle.T
    np.testing.assert_allclose(np.hypot(x, y), math.sqrt(9 - 1.2 ** 2), rtol=0, atol=1e-12)
    np.testing.assert_allclose(z, 1.2, rtol=0, atol=1e-12)
    # The sphere's parameters give the point; the plane's are its x and y.
    np.testing.assert_allclose(3 * np.sin(v1) * np.sin(u1), x, rtol=0, atol=1e-12)
    np.testing.assert_allclose(np.stack([u2, v2]), np.stack([x, y]), rtol=0, atol=1e-12)


def test_the_torus_cut_through_its_axis_gives_two_circles():
    branches = surfkit.intersection(SCENE, layer=1)
    assert len(branches) == 2
    centres = sorted(np.sign(b[0, 1]) * 3 for b in branches)
    assert centres == [-3, 3]
    for b in branches:
        x, y, z = b[:, 0], b[:, 1], b[:, 2]
        np.testing.assert_allclose(x, 0, atol=1e-12)
        np.testing.assert_allclose(np.hypot(y - np.sign(y[0]) * 3, z), 1, rtol=0, atol=1e-12)


def test_scene_forms_and_errors_are_those_of_render(tmp_path):
    path = tmp_path / "cut.toml"
    path.write_text(SCENE)
    from_text = surfkit.intersection(SCENE)
    for form in (str(path), path):
        np.testing.assert_array_equal(surfkit.intersection(form)[0], from_text[0])
    with pytest.raises(ValueError, match=r"there is no intersection layer 2"):
        surfkit.intersection(SCENE, layer=2)
    with pytest.raises(ValueError, match=r"<string>:3:\d+: .*son"):
        surfkit.intersection(SCENE.replace("3*sin(v)*sin(u)", "3*son(v)*sin(u)"))
    with pytest.raises(FileNotFoundError):
        surfkit.intersection(str(tmp_path / "missing.toml"))
    with pytest.raises(TypeError):
        surfkit.intersection(SCENE, layer="first")


def test_searches_from_several_threads_agree():
    expected = surfkit.intersection(DEMO_SCENE, layer=1)
    results = [None] * 4

    def search(i):
        results[i] = surfkit.intersection(DEMO_SCENE, layer=1)

    threads = [threading.Thread(target=search, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for got in results:
        assert len(got) == len(expected)
        for a, b in zip(got, expected):
            np.testing.assert_array_equal(a, b)


@needs_command
def test_the_commands_csv_and_json_hold_the_same_rows(tmp_path):
    (tmp_path / "cut.toml").write_text(SCENE)
    for name in ("torus.csv", "torus.json"):
        subprocess.run([COMMAND, "curve", "cut.toml", "--layer", "1", "-o", name, "--quiet"], cwd=tmp_path,
                       check=True, timeout=120, stdin=subprocess.DEVNULL)
    expected = surfkit.intersection(SCENE, layer=1)

    with open(tmp_path / "torus.csv", newline="") as f:
        rows = list(csv.reader(f))
    assert rows[0] == ["branch", "x", "y", "z", "u1", "v1", "u2", "v2"]
    for i, branch in enumerate(expected):
        # 17 significant digits: every double read back to the last bit.
        got = np.array([[float(v) for v in r[1:]] for r in rows[1:] if r[0] == str(i)])
        np.testing.assert_array_equal(got, branch)

    document = json.loads((tmp_path / "torus.json").read_text())
    assert [b["closed"] for b in document["branches"]] == [True, True]
    for got, branch in zip(document["branches"], expected):
        np.testing.assert_array_equal(np.array(got["points"]), branch)
