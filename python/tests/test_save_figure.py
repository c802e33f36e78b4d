"""surfkit.save_figure: a figure scene as PNG, SVG or PDF by the file's name,
the bytes the command writes, the same on every call."""
import os
import subprocess

import pytest

import surfkit

COMMAND = os.environ.get("SURFKIT_COMMAND")

PLANES = """
[figure]
size = [200, 150]
title = "Two planes"
[surfaces.a]
x = "u"
y = "v"
z = "u / 2"
u = [-2, 2]
v = [-2, 2]
[surfaces.b]
x = "u"
y = "v"
z = "-u / 2"
u = [-2, 2]
v = [-2, 2]
[[layers]]
kind = "shaded"
surfaces = ["a", "b"]
"""


@pytest.mark.parametrize("name, head", [
    ("fig.svg", b"<?xml"),
    ("fig.PDF", b"%PDF-"),
    ("fig.png", b"\x89PNG\r\n\x1a\n"),
])
def test_the_name_chooses_the_format_and_every_call_gives_the_same_bytes(tmp_path, name, head):
    first, second = tmp_path / ("1" + name), tmp_path / ("2" + name)
    surfkit.save_figure(PLANES, first)
    surfkit.save_figure(PLANES, str(second))
    assert first.read_bytes().startswith(head)
    assert first.read_bytes() == second.read_bytes()


@pytest.mark.skipif(not COMMAND, reason="the surfkit command is not built")
def test_the_same_bytes_as_the_command(tmp_path):
    scene = tmp_path / "planes.toml"
    scene.write_text(PLANES)
    surfkit.save_figure(scene, tmp_path / "module.pdf", size=(320, 240))
    subprocess.run([COMMAND, "render", str(scene), "--size", "320x240", "-o", "command.pdf"],
                   cwd=tmp_path, check=True)
    assert (tmp_path / "module.pdf").read_bytes() == (tmp_path / "command.pdf").read_bytes()


@pytest.mark.parametrize("kwargs, error, message", [
    ({"size": (8, 8)}, ValueError, "size must be from 16 to 8192"),
    ({"size": "wide"}, TypeError, "size must be a sequence"),
    ({"direction": (0, 0, 0)}, ValueError, "save_figure: "),
])
def test_bad_arguments(tmp_path, kwargs, error, message):
    with pytest.raises(error, match=message):
        surfkit.save_figure(PLANES, tmp_path / "f.svg", **kwargs)
    assert not (tmp_path / "f.svg").exists()


def test_a_screen_scene_is_refused(tmp_path):
    with pytest.raises(ValueError, match="draws the screen"):
        surfkit.save_figure(PLANES + '[output]\nrenderer = "screen"\n', tmp_path / "f.svg")
