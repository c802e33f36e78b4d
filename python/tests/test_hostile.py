"""What the module refuses of a hostile scene or argument, as the command does:
keys nested too deeply, names that leave the output directory or hold NUL."""
import os
import signal
import subprocess
import sys
import time

import pytest

import surfkit

SURFACE = ('[surfaces.s]\nx = "u"\ny = "v"\nz = "u*v"\nu = [0, 1]\nv = [0, 1]\n'
           '[[layers]]\nkind = "wire"\nsurface = "s"\n')


def test_a_key_of_50000_parts_is_a_valueerror_not_a_crash():
    with pytest.raises(ValueError, match=r"^<string>:1:129: nested too deeply"):
        surfkit.render("a" + ".a" * 49999 + " = 1\n")


@pytest.mark.parametrize("output, message", [
    ('png = "../x.png"', r"output.png '../x.png' leads out of the output directory"),
    ('image = "/tmp/x"', r"output.image '/tmp/x' is an absolute path"),
    ('png = "P\\u0000Q.png"', r"output.png holds a NUL character"),
])
def test_write_files_keeps_the_scenes_names_inside_directory(tmp_path, output, message):
    inside = tmp_path / "d"
    inside.mkdir()
    with pytest.raises(ValueError, match=message):
        surfkit.render(SURFACE + "[output]\n" + output + "\n", write_files=True, directory=inside)
    assert [p.name for p in tmp_path.rglob("*")] == ["d"]


@pytest.mark.parametrize("path", ["a\0b.png", b"a\0b.png"])
def test_save_png_refuses_a_path_holding_nul_as_open_does(tmp_path, monkeypatch, path):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(ValueError, match="embedded null byte"):
        surfkit.save_png(surfkit.render(SURFACE + '[output]\nrenderer = "screen"\n'), path)
    assert list(tmp_path.iterdir()) == []


def test_an_output_that_is_the_scene_file_is_refused_and_the_scene_kept(tmp_path):
    scene = tmp_path / "t.toml"
    text = SURFACE + '[output]\npng = "t.toml"\nrenderer = "screen"\n'
    scene.write_text(text)
    with pytest.raises(OSError, match=r"cannot write '.*t.toml' \(the PNG\): it is the scene file"):
        surfkit.render(scene, write_files=True, directory=tmp_path)
    assert scene.read_text() == text


# A shaded layer that writes its files at once, then a wire mesh of about
# 8 x 10^7 samples: about half a minute on one thread.
LONG_RENDER = r'''
import os, sys, time
sys.path.insert(0, sys.argv[1])
import surfkit
scene = """[surfaces.s]
x = "u"
y = "v"
z = "u*v"
u = [0, 1]
v = [0, 1]
[[layers]]
kind = "shaded"
surface = "s"
files = "FIRST"
[[layers]]
kind = "wire"
surface = "s"
steps = [4000, 4000]
sample_step = 0.0001
[output]
renderer = "screen"
image = "LAST"
"""
print("drawing", flush=True)
start = time.monotonic()
try:
    surfkit.render(scene, write_files=True, directory=sys.argv[2], threads=1)
    print("finished")
except KeyboardInterrupt:
    print("interrupted after %.1f s" % (time.monotonic() - start))
'''


def test_ctrl_c_stops_a_long_render_removes_its_files_and_raises_keyboardinterrupt(tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    child = subprocess.Popen([sys.executable, "-c", LONG_RENDER, os.path.dirname(surfkit.__file__), str(out)],
                             stdout=subprocess.PIPE, text=True)
    assert child.stdout.readline() == "drawing\n"
    time.sleep(1.0)  # the shaded layer is done and the mesh under way
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    said, _ = child.communicate(timeout=60)
    assert time.monotonic() - sent < 10, "the render ran on (it would take half a minute)"
    assert child.returncode == 0
    assert said.startswith("interrupted after "), said
    assert list(out.iterdir()) == []
