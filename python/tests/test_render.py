"""render: the demo scene against twosurf's own image, the three forms of a
scene, the view overrides against the command's --set, files, and errors."""
import errno
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import tomllib

import numpy as np
import pytest

import surfkit
from conftest import DEMO_SCENE

COMMAND = os.environ.get("SURFKIT_COMMAND")
needs_command = pytest.mark.skipif(not COMMAND, reason="the surfkit command is not built")


def run_command(args, cwd):
    """(exit status, the messages printed without their 'surfkit: ' prefix)."""
    done = subprocess.run([COMMAND, *args], cwd=cwd, capture_output=True, text=True, timeout=120,
                          stdin=subprocess.DEVNULL)
    lines = done.stderr.splitlines()
    assert all(line.startswith("surfkit: ") for line in lines), done.stderr
    return done.returncode, [line[len("surfkit: "):] for line in lines]


def command_image(tmp_path, *sets):
    """2SUP1.IMG as `surfkit render DEMO --set ...` writes it."""
    status, messages = run_command(["render", DEMO_SCENE, *[f"--set={s}" for s in sets]], tmp_path)
    assert (status, messages) == (0, [])
    return np.fromfile(tmp_path / "2SUP1.IMG", np.uint8).reshape(480, 640)


def demo_text():
    return pathlib.Path(DEMO_SCENE).read_text()


def demo_dict():
    with open(DEMO_SCENE, "rb") as f:
        return tomllib.load(f)


@pytest.fixture
def private_tmpdir(monkeypatch):
    """TMPDIR set to a new, short directory (the layers' files must fit the
    file-name rule there), removed afterwards."""
    directory = pathlib.Path(tempfile.mkdtemp(prefix="sk", dir="/tmp"))
    monkeypatch.setenv("TMPDIR", str(directory))
    yield directory
    shutil.rmtree(directory)


@pytest.mark.parametrize("threads", [None, 1, 3])
def test_demo_scene_is_twosurf_image_and_writes_nothing(tmp_path, monkeypatch, private_tmpdir, twosurf_image,
                                                        threads):
    monkeypatch.chdir(tmp_path)
    image = surfkit.render(DEMO_SCENE, threads=threads)
    assert type(image) is surfkit.Image and image.dtype == np.uint8 and image.shape == (480, 640)
    np.testing.assert_array_equal(image, twosurf_image)
    # The layer's patch file went to a private directory under TMPDIR, now gone.
    assert list(tmp_path.iterdir()) == [] and list(private_tmpdir.iterdir()) == []


@pytest.mark.parametrize("form", ["path", "pathlike", "text", "dict"])
def test_every_form_of_the_scene_gives_the_files_picture(twosurf_image, form):
    scene = {"path": DEMO_SCENE, "pathlike": pathlib.Path(DEMO_SCENE), "text": demo_text(),
             "dict": demo_dict()}[form]
    np.testing.assert_array_equal(surfkit.render(scene), twosurf_image)


def test_write_files_writes_what_twosurf_writes(tmp_path, twosurf_files):
    image = surfkit.render(DEMO_SCENE, write_files=True, directory=tmp_path)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["2SUP1.DAT", "2SUP1.IMG"]
    for name, content in twosurf_files.items():
        assert (tmp_path / name).read_bytes() == content, name
    assert image.tobytes() == twosurf_files["2SUP1.IMG"]


def test_write_files_without_directory_writes_in_the_current_one(tmp_path, monkeypatch, twosurf_files):
    monkeypatch.chdir(tmp_path)
    surfkit.render(DEMO_SCENE, write_files=True)
    assert (tmp_path / "2SUP1.IMG").read_bytes() == twosurf_files["2SUP1.IMG"]


OVERRIDES = [
    ({"direction": (1, 0, 0)}, ["view.direction=[1, 0, 0]"]),
    ({"direction": [0.3, -1.7, 2]}, ["view.direction=[0.3, -1.7, 2]"]),
    ({"scale": 31.5}, ["view.scale=31.5"]),
    ({"eye_distance": 14}, ["view.eye_distance=14"]),
    ({"direction": (-2, 1, 0.5), "scale": np.float32(19), "eye_distance": 40.25},
     ["view.direction=[-2, 1, 0.5]", "view.scale=19", "view.eye_distance=40.25"]),
]


@needs_command
@pytest.mark.parametrize("view, sets", OVERRIDES, ids=[" ".join(s) for _, s in OVERRIDES])
def test_view_overrides_equal_the_commands_set(tmp_path, twosurf_image, view, sets):
    expected = command_image(tmp_path, *sets)
    assert not np.array_equal(expected, twosurf_image)  # the override changes the picture
    np.testing.assert_array_equal(surfkit.render(DEMO_SCENE, **view), expected)


# Faulty scenes, each written to a file for the command and given to render as
# the file and as text: ValueError with the messages the command prints.
BAD_SCENES = {
    "toml_syntax": "[view]\ndirection = [1, 2\n",
    "unknown_key": "[view]\nscael = 3\n",
    "wrong_type": "[view]\nscale = \"big\"\n",
    "unknown_function": ("[surfaces.s]\nx = \"son(u)\"\ny = \"v\"\nz = \"0\"\nu = [0, 1]\nv = [0, 1]\n"
                         "[[layers]]\nkind = \"wire\"\nsurface = \"s\"\n"),
    "missing_surface": "[[layers]]\nkind = \"wire\"\nsurface = \"nowhere\"\n",
    "two_faults": "[view]\nscael = 3\n[output]\nimage = 7\n",
}


@needs_command
@pytest.mark.parametrize("name", BAD_SCENES)
def test_scene_errors_raise_valueerror_with_the_commands_messages(tmp_path, name):
    path = tmp_path / f"{name}.toml"
    path.write_text(BAD_SCENES[name])
    status, messages = run_command(["check", str(path)], tmp_path)
    assert status == 2 and messages and all(re.match(re.escape(f"{path}:") + r"\d+:\d+: ", m) for m in messages)
    with pytest.raises(ValueError) as from_file:
        surfkit.render(path)
    assert str(from_file.value).split("\n") == messages
    with pytest.raises(ValueError) as from_text:
        surfkit.render(BAD_SCENES[name])
    assert str(from_text.value).split("\n") == [m.replace(str(path), "<string>", 1) for m in messages]
    if name == "toml_syntax":
        return
    # The same scene as a dict: the same messages, with no line and column to name.
    with pytest.raises(ValueError) as from_dict:
        surfkit.render(tomllib.loads(BAD_SCENES[name]))
    assert str(from_dict.value).split("\n") == [re.sub(r"^.*?:\d+:\d+:", "<dict>:", m) for m in messages]


def test_a_formula_error_names_its_line_and_column():
    # Column 6 of line 2, x = "son(u)": the s after the opening quote.
    with pytest.raises(ValueError, match=r"^<string>:2:6: surfaces.s.x: unknown \w+ 'son'"):
        surfkit.render(BAD_SCENES["unknown_function"])


HOLDS_ITSELF = []
HOLDS_ITSELF.append(HOLDS_ITSELF)


@pytest.mark.parametrize("value, message", [
    ({1, 2, 3}, "<dict>: view.direction: a set is no TOML value"),
    ({7: 1}, "<dict>: view.direction: keys are strings, not 7"),
    (2**64, "<dict>: view.direction: the integer does not fit 64 bits"),
    ([1, None, 0], "<dict>: view.direction.1: a NoneType is no TOML value"),
    (HOLDS_ITSELF, "<dict>: view.direction.0.0.0"),  # a clear error, never a stack overflow
])
def test_dict_values_that_toml_cannot_hold_raise_valueerror_naming_the_key(value, message):
    scene = demo_dict()
    scene["view"]["direction"] = value
    with pytest.raises(ValueError, match="^" + re.escape(message)):
        surfkit.render(scene)


def test_a_dict_key_with_a_line_break_is_named_on_one_line():
    scene = demo_dict()
    scene["view"]["a\nb"] = 1
    with pytest.raises(ValueError) as raised:
        surfkit.render(scene)
    assert "\n" not in str(raised.value) and "'a\\nb'" in str(raised.value)


def test_dict_booleans_and_numpy_numbers_are_toml_values(twosurf_image):
    scene = demo_dict()
    scene["view"]["scale"] = np.int16(25)  # as the file's integer
    scene["layers"][1]["sample_step"] = np.float64(0.005)
    np.testing.assert_array_equal(surfkit.render(scene), twosurf_image)
    scene["view"]["scale"] = True  # a boolean, not the number 1
    with pytest.raises(ValueError, match="view.scale"):
        surfkit.render(scene)


@pytest.mark.parametrize("kwargs, error, message", [
    ({"direction": (0, 0, 0)}, ValueError, r"^render: the view direction must be finite and not \[0, 0, 0\]$"),
    ({"direction": (1, 2)}, ValueError, "^render: direction must be a sequence of 3 numbers$"),
    ({"direction": "abc"}, TypeError, "^render: direction must be a sequence of 3 numbers$"),
    ({"scale": "2"}, TypeError, "^render: scale must be a number$"),
    ({"eye_distance": float("nan")}, ValueError, "^render: the eye and plane distances must be finite and differ$"),
    ({"eye_distance": 2000}, ValueError, "^render: the eye and plane distances must be finite and differ$"),
    ({"threads": -1}, ValueError, "^render: threads must be 0 .every CPU. or a count up to 1024$"),
    ({"threads": 1025}, ValueError, "^render: threads must be 0 .every CPU. or a count up to 1024$"),
    ({"threads": 2.0}, TypeError, "^render: threads must be an integer$"),
    ({"directory": "."}, ValueError, "^render: directory= needs write_files=True$"),
])
def test_bad_arguments_raise_before_drawing(tmp_path, monkeypatch, kwargs, error, message):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error, match=message):
        surfkit.render(DEMO_SCENE, **kwargs)
    assert list(tmp_path.iterdir()) == []


def test_a_scene_that_is_no_scene_is_a_typeerror():
    with pytest.raises(TypeError, match="^render: scene is a path, the scene's TOML text or a dict, not int$"):
        surfkit.render(42)


@needs_command
@pytest.mark.parametrize("where, error, errno_name", [
    ("missing.toml", FileNotFoundError, "ENOENT"), (".", IsADirectoryError, "EISDIR")])
def test_a_scene_file_that_cannot_be_read_is_an_oserror_with_the_commands_message(tmp_path, where, error,
                                                                                   errno_name):
    path = str(tmp_path / where)
    status, messages = run_command(["render", path], tmp_path)
    assert status == 2 and messages == [f"{path}: cannot read: " + (
        "it is a directory" if where == "." else os.strerror(errno.ENOENT))]
    with pytest.raises(error) as raised:
        surfkit.render(path)
    assert str(raised.value) == messages[0] and raised.value.errno == getattr(errno, errno_name)


# Files the scene names that cannot be written: the override for the command's
# --set, the key path and value for the dict.
UNWRITABLE = [
    ("output.image=missing/2SUP1", ("output", "image"), "missing/2SUP1"),
    ("layers.0.files=missing/2SUP1", ("layers", 0, "files"), "missing/2SUP1"),
    ("output.png=a_directory", ("output", "png"), "a_directory"),
]


@needs_command
@pytest.mark.parametrize("override, key, value", UNWRITABLE, ids=[u[0] for u in UNWRITABLE])
def test_a_scene_file_that_cannot_be_written_is_an_oserror_with_the_commands_message(tmp_path, monkeypatch,
                                                                                     override, key, value):
    (tmp_path / "a_directory").mkdir()
    status, messages = run_command(["render", DEMO_SCENE, "--set", override], tmp_path)
    assert status == 2 and len(messages) == 1 and messages[0].startswith("cannot write ")
    scene = demo_dict()
    table = scene
    for step in key[:-1]:
        table = table[step]
    table[key[-1]] = value
    monkeypatch.chdir(tmp_path)
    with pytest.raises(OSError) as raised:
        surfkit.render(scene, write_files=True)
    assert str(raised.value) == messages[0]
    assert [p.name for p in tmp_path.iterdir()] == ["a_directory"]  # nothing drawn, nothing written
    surfkit.render(scene)  # drawn for the screen only, the scene's files are not looked at
    assert [p.name for p in tmp_path.iterdir()] == ["a_directory"]


@pytest.mark.parametrize("directory", ["missing", "a_file"])
def test_an_output_directory_that_cannot_be_written_is_an_oserror(tmp_path, directory):
    (tmp_path / "a_file").write_text("")
    with pytest.raises(OSError, match=directory):
        surfkit.render(DEMO_SCENE, write_files=True, directory=tmp_path / directory)
    assert [p.name for p in tmp_path.iterdir()] == ["a_file"]
