"""The palette, to_rgb, save_png and Image's PNG display."""
import signal

import numpy as np
import pytest

import surfkit
from conftest import read_png


def vga_colour(n):
    """The classic VGA text colours, derived from the colour number's bits:
    blue 1, green 2, red 4 at 0xAA, the bright bit 8 adding 0x55 to each, and
    brown (6), whose green is halved to 0x55."""
    r, g, b = [0xAA * ((n >> bit) & 1) for bit in (2, 1, 0)]
    if n == 6:
        g = 0x55
    bright = 0x55 * ((n >> 3) & 1)
    return (r + bright, g + bright, b + bright)


VGA = np.array([vga_colour(n) for n in range(16)], dtype=np.uint8)


def every_colour_picture(height=480, width=640):
    """Colour (x + 3y) mod 16 at (y, x): every number in every column and row."""
    y, x = np.mgrid[0:height, 0:width]
    return ((x + 3 * y) % 16).astype(np.uint8)


def test_palette_is_the_vga_colours():
    palette = surfkit.palette()
    assert palette.dtype == np.uint8 and palette.shape == (16, 3)
    np.testing.assert_array_equal(palette, VGA)
    palette[0] = 99  # a copy: the next call is untouched
    np.testing.assert_array_equal(surfkit.palette(), VGA)


def test_to_rgb_maps_each_pixel_through_the_palette():
    picture = every_colour_picture()
    rgb = surfkit.to_rgb(picture.view(surfkit.Image))
    assert rgb.dtype == np.uint8 and rgb.shape == (480, 640, 3)
    assert not isinstance(rgb, surfkit.Image)
    for y, x in [(0, 0), (0, 15), (1, 0), (479, 639), (200, 333)]:
        assert tuple(rgb[y, x]) == vga_colour((x + 3 * y) % 16)
    np.testing.assert_array_equal(rgb, VGA[picture])


@pytest.mark.parametrize("dtype", [np.int8, np.int64, np.uint16, np.uint64])
def test_to_rgb_takes_any_integer_type(dtype):
    np.testing.assert_array_equal(surfkit.to_rgb(np.array([[15, 0], [6, 9]], dtype=dtype)),
                                  VGA[[[15, 0], [6, 9]]])


@pytest.mark.parametrize("bad, error, message", [
    (np.array([[0, 16]]), ValueError, "to_rgb: colour numbers are 0 to 15, found 16"),
    (np.array([[-1]]), ValueError, "to_rgb: colour numbers are 0 to 15, found -1"),
    (np.array([2**63], dtype=np.uint64), ValueError, "to_rgb: colour numbers are 0 to 15"),
    (np.array([[1.0]]), TypeError, "to_rgb: expected integer colour numbers, not dtype float64"),
])
def test_to_rgb_refuses_what_is_no_colour_number(bad, error, message):
    with pytest.raises(error, match=message):
        surfkit.to_rgb(bad)


@pytest.mark.parametrize("scale", [1, 3])
def test_save_png_reads_back_as_the_picture(tmp_path, scale):
    picture = every_colour_picture(7, 11)
    path = tmp_path / "picture.png"
    surfkit.save_png(picture, path, scale=scale)
    pixels, palette = read_png(path.read_bytes())
    np.testing.assert_array_equal(pixels, np.kron(picture, np.ones((scale, scale), np.uint8)))
    np.testing.assert_array_equal(palette, VGA)


def test_save_png_takes_a_str_path_and_keeps_the_interrupt_handler(tmp_path):
    handler = signal.getsignal(signal.SIGINT)
    surfkit.save_png(every_colour_picture(), str(tmp_path / "screen.png"))
    assert signal.getsignal(signal.SIGINT) is handler  # Ctrl-C still raises KeyboardInterrupt
    assert [p.name for p in tmp_path.iterdir()] == ["screen.png"]  # no temporary file left
    pixels, _ = read_png((tmp_path / "screen.png").read_bytes())
    np.testing.assert_array_equal(pixels, every_colour_picture())


@pytest.mark.parametrize("image, scale, error, message", [
    (np.zeros((4, 4), np.uint8), 0, ValueError, "save_png: scale must be 1 to 16"),
    (np.zeros((4, 4), np.uint8), 17, ValueError, "save_png: scale must be 1 to 16"),
    (np.zeros((4,), np.uint8), 1, ValueError, "save_png: expected a 2-D array of colour numbers"),
    (np.zeros((0, 4), np.uint8), 1, ValueError, "save_png: expected a 2-D array of colour numbers"),
    (np.full((4, 4), 16), 1, ValueError, "save_png: colour numbers are 0 to 15, found 16"),
])
def test_save_png_refuses_bad_arguments_and_writes_nothing(tmp_path, image, scale, error, message):
    with pytest.raises(error, match=message):
        surfkit.save_png(image, tmp_path / "out.png", scale=scale)
    assert list(tmp_path.iterdir()) == []


def test_save_png_failure_is_an_oserror_with_the_reason(tmp_path):
    path = tmp_path / "missing" / "out.png"
    with pytest.raises(OSError, match=f"^write_png: cannot create {path}: No such file or directory$"):
        surfkit.save_png(np.zeros((2, 2), np.uint8), path)


def test_image_shows_itself_as_its_png():
    picture = every_colour_picture().view(surfkit.Image)
    pixels, palette = read_png(picture._repr_png_())
    np.testing.assert_array_equal(pixels, picture)
    np.testing.assert_array_equal(palette, VGA)
    assert picture[0]._repr_png_() is None  # one row is no picture: the text is shown instead


def test_reductions_give_numbers_and_arithmetic_plain_arrays():
    picture = every_colour_picture().view(surfkit.Image)
    top = picture.max()
    assert top == 15 and not isinstance(top, np.ndarray) and isinstance(top, np.integer)
    assert not isinstance(picture.sum(), np.ndarray)
    for result in (picture * 20, picture + 1, np.sqrt(picture), picture.max(axis=0)):
        assert type(result) is np.ndarray, type(result)
        assert not hasattr(result, "_repr_png_")
    assert type(picture[1:]) is surfkit.Image  # a slice is still a picture
