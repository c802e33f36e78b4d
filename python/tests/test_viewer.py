"""Viewer: the scene served as a web page on a free port, shown as an iframe,
answering only with its token, and stopped by close(), a with-block or the
garbage collector."""
import gc
import re
import urllib.error
import urllib.request

import pytest

import surfkit
from conftest import DEMO_SCENE

SMALL_SCENE = """
[surfaces.plane]
x = "u"
y = "v"
z = "0.3 * u * v"
u = [-2, 2]
v = [-2, 2]

[[layers]]
kind = "wire"
surface = "plane"
"""


def open_viewer(scene, **options):
    try:
        return surfkit.Viewer(scene, **options)
    except OSError as error:
        if "not built in" in str(error):
            pytest.skip(str(error))
        raise


def status(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as response:
            return response.status, response.headers.get("Content-Type"), response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers.get("Content-Type"), error.read()


def refused(url):
    with pytest.raises(urllib.error.URLError) as caught:
        urllib.request.urlopen(url, timeout=5)
    return isinstance(caught.value.reason, ConnectionRefusedError)


def test_serves_the_page_with_its_token_only():
    with open_viewer(SMALL_SCENE, width=640, height=400) as viewer:
        match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", viewer.url)
        assert match, viewer.url
        assert int(match[1]) == viewer.port
        code, kind, body = status(viewer.url)
        assert (code, kind) == (200, "text/html; charset=utf-8")
        assert b"page.js?token=" + match[2].encode() in body
        assert status(viewer.url.split("?")[0])[0] == 403
        assert status(viewer.url[:-1] + ("0" if viewer.url[-1] != "0" else "1"))[0] == 403
        frame = status(viewer.url.replace("/?", "/frame?") + "&w=64&h=48")
        assert frame[:2] == (200, "image/png") and frame[2][:4] == b"\x89PNG"
        html = viewer._repr_html_()
        assert f'<iframe src="{viewer.url}" width="640" height="400"' in html
    assert viewer.closed and refused(viewer.url)


def test_stops_when_closed_or_collected():
    viewer = open_viewer(DEMO_SCENE)
    url = viewer.url
    viewer.close()
    viewer.close()  # again: nothing happens
    assert refused(url)
    assert "closed" in viewer._repr_html_() and "closed" in repr(viewer)

    viewer = open_viewer({"surfaces": {"p": {"x": "u", "y": "v", "z": "u*v", "u": [0, 1], "v": [0, 1]}},
                          "layers": [{"kind": "wire", "surface": "p"}]})
    url = viewer.url
    assert status(url)[0] == 200
    del viewer
    gc.collect()
    assert refused(url)


def test_two_viewers_have_their_own_ports_and_tokens():
    with open_viewer(SMALL_SCENE) as a, open_viewer(SMALL_SCENE) as b:
        assert a.port != b.port
        token_a = a.url.split("token=")[1]
        assert status(f"http://127.0.0.1:{b.port}/?token={token_a}")[0] == 403


def test_refuses_a_faulty_scene_or_arguments():
    with pytest.raises(ValueError, match="surfaces"):
        surfkit.Viewer('[[layers]]\nkind = "wire"\nsurface = "nothing"\n')
    with pytest.raises(FileNotFoundError):
        surfkit.Viewer("/nonexistent/scene.toml")
    with pytest.raises(ValueError, match="port"):
        surfkit.Viewer(SMALL_SCENE, port=70000)
    with pytest.raises(OSError, match="cannot listen on 256.0.0.1"):
        open_viewer(SMALL_SCENE, host="256.0.0.1")
