"""Shared fixtures of the module's tests: the source tree, twosurf's own files,
and a small PNG reader (zlib only) to read saved pictures back."""
import os
import struct
import subprocess
import zlib

import numpy as np
import pytest

SOURCE_DIR = os.environ["SURFKIT_SOURCE_DIR"]
DEMO_SCENE = os.path.join(SOURCE_DIR, "examples", "scenes", "twosurf.toml")


@pytest.fixture(scope="session")
def twosurf_files(tmp_path_factory):
    """2SUP1.IMG and 2SUP1.DAT as the demo program writes them (the program is
    verified against the independent reference renderer)."""
    run_dir = tmp_path_factory.mktemp("twosurf")
    subprocess.run([os.environ["SURFKIT_TWOSURF"], "x"], cwd=run_dir, check=True, timeout=120,
                   stdin=subprocess.DEVNULL)
    return {name: (run_dir / name).read_bytes() for name in ("2SUP1.IMG", "2SUP1.DAT")}


@pytest.fixture(scope="session")
def twosurf_image(twosurf_files):
    return np.frombuffer(twosurf_files["2SUP1.IMG"], dtype=np.uint8).reshape(480, 640)


def read_png(data):
    """(pixels, palette) of an 8-bit-or-less palette PNG: pixels as palette
    indices of shape (height, width), palette as an (n, 3) uint8 array."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, chunks = 8, {}
    idat = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert crc == zlib.crc32(kind + body), f"bad CRC in {kind!r}"
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    assert colour_type == 3 and interlace == 0 and depth in (1, 2, 4, 8)
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, prior, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):  # filters on bytes; with depth <= 8 the left neighbour is 1 byte back
            a = line[i - 1] if i else 0
            b, c = prior[i], prior[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(np.unpackbits(np.frombuffer(bytes(line), np.uint8)).reshape(-1, depth))
        prior = line
    weights = 1 << np.arange(depth - 1, -1, -1)
    pixels = np.array([(r * weights).sum(axis=1)[:width] for r in rows], dtype=np.uint8)
    palette = np.frombuffer(chunks[b"PLTE"], np.uint8).reshape(-1, 3)
    return pixels, palette
