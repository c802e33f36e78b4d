"""animate: the same file as the command for the same animation, the Animation
a notebook shows, and the faults."""
import base64
import os
import subprocess

import pytest

import surfkit
from conftest import DEMO_SCENE

COMMAND = os.environ.get("SURFKIT_COMMAND")
needs_command = pytest.mark.skipif(not COMMAND, reason="the surfkit command is not built")

# A wire surface whose height is a constant: a sweep moves it.
SWEPT = """
[constants]
h = 1
[surfaces.s]
x = "u"
y = "v"
z = "h*u*v"
u = [-1, 1]
v = [-1, 1]
[[layers]]
kind = "wire"
surface = "s"
"""


def command_file(tmp_path, name, args):
    out = tmp_path / name
    subprocess.run([COMMAND, "animate", *args, "-o", str(out)], check=True, timeout=120, stdin=subprocess.DEVNULL,
                   capture_output=True)
    return out.read_bytes()


@needs_command
@pytest.mark.parametrize("call, args", [
    (dict(frames=3), ["--frames", "3"]),
    (dict(frames=2, turn=90, elevation=(10, 40), zoom=(1, 1.5), fps=10),
     ["--frames", "2", "--turn", "90", "--elevation", "10:40", "--zoom", "1:1.5", "--fps", "10"]),
])
def test_the_same_gif_as_the_command(tmp_path, call, args):
    animation = surfkit.animate(DEMO_SCENE, tmp_path / "a.gif", **call)
    assert (tmp_path / "a.gif").read_bytes() == command_file(tmp_path, "c.gif", [DEMO_SCENE, *args])
    assert (animation.format, animation.frames) == ("gif", call["frames"])


@needs_command
def test_a_sweep_from_a_text_scene(tmp_path):
    scene = tmp_path / "swept.toml"
    scene.write_text(SWEPT)
    surfkit.animate(SWEPT, tmp_path / "a.gif", frames=3, turn=0, sweep={"h": (-1, 2)})
    assert (tmp_path / "a.gif").read_bytes() == command_file(
        tmp_path, "c.gif", [str(scene), "--frames", "3", "--turn", "0", "--sweep", "h=-1:2"])


@pytest.mark.parametrize("name, mime", [("a.gif", "image/gif"), ("a.webp", "image/webp"), ("a.mp4", "video/mp4")])
def test_the_animation_shows_its_file_inline(tmp_path, name, mime):
    animation = surfkit.animate(DEMO_SCENE, tmp_path / name, frames=2)
    html = animation._repr_html_()
    prefix = f'src="data:{mime};base64,'
    assert prefix in html
    data = html[html.index(prefix) + len(prefix):html.index('"', html.index(prefix) + len(prefix))]
    assert base64.b64decode(data) == (tmp_path / name).read_bytes()
    assert repr(animation) == f"surfkit.Animation({str(tmp_path / name)!r}, 2 frames at 24 fps)"


@pytest.mark.parametrize("kwargs, error, message", [
    (dict(path="a.png"), ValueError, "must end in .gif, .mp4 or .webp"),
    (dict(sweep={"q": (0, 1)}), ValueError, "'q' is not a constant of [constants]"),
    (dict(frames=0), ValueError, "animation.frames: 0 is out of range"),
    (dict(zoom=3), TypeError, "zoom must be a pair"),
    (dict(path="missing/a.gif"), OSError, "cannot write 'missing/a.gif'"),
])
def test_faults_raise_and_write_nothing(tmp_path, monkeypatch, kwargs, error, message):
    monkeypatch.chdir(tmp_path)
    call = dict(path="a.gif", frames=2)
    call.update(kwargs)
    with pytest.raises(error) as raised:
        surfkit.animate(SWEPT, **call)
    assert message in str(raised.value)
    assert os.listdir(tmp_path) == []
