// image.cpp: surfkit.Image, an ndarray of colour numbers that shows itself as a
// PNG; the palette; to_rgb; save_png through the toolkit's PNG writer.
#include "python/module.h"

#include <pybind11/eval.h>
#include <pybind11/numpy.h>

#include <string>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/files/png_file.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/palette.h>
#include <surfkit/scene/scene.h>
#include <surfkit/view/failure.h>

namespace py = pybind11;

namespace surfkit_python {

namespace {

// surfkit.Image, made once at import and never freed (the interpreter may end
// before this file's statics are destroyed).
PyObject* image_type = nullptr;


// The colour numbers of an integer array, checked to lie in 0 .. 15, row by row.
struct Colours {
  std::vector<std::uint8_t> values;
  std::vector<py::ssize_t> shape;
};

Colours read_colours(const py::handle& image, const char* routine) {
  py::array array = py::array::ensure(image);
  if (!array) throw py::type_error(std::string(routine) + ": expected an array of colour numbers");
  const char kind = array.dtype().kind();
  if (kind != 'u' && kind != 'i')
    throw py::type_error(std::string(routine) + ": expected integer colour numbers, not dtype " +
                         py::str(array.dtype()).cast<std::string>());
  // Every integer type fits int64 except uint64 beyond it, which comes out negative: out of range too.
  auto wide = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
  Colours colours;
  colours.shape.assign(wide.shape(), wide.shape() + wide.ndim());
  const std::int64_t* data = wide.data();
  colours.values.resize(static_cast<std::size_t>(wide.size()));
  for (py::ssize_t i = 0; i < wide.size(); ++i) {
    if (data[i] < 0 || data[i] > 15)
      throw py::value_error(std::string(routine) + ": colour numbers are 0 to 15, found " +
                            std::to_string(data[i]));
    colours.values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(data[i]);
  }
  return colours;
}

py::array_t<std::uint8_t> palette() {
  py::array_t<std::uint8_t> rgb({16, 3});
  auto out = rgb.mutable_unchecked<2>();
  for (int i = 0; i < 16; ++i) {
    out(i, 0) = surfkit::default_palette[i].r;
    out(i, 1) = surfkit::default_palette[i].g;
    out(i, 2) = surfkit::default_palette[i].b;
  }
  return rgb;
}

py::array_t<std::uint8_t> to_rgb(const py::object& image) {
  const Colours colours = read_colours(image, "to_rgb");
  std::vector<py::ssize_t> shape = colours.shape;
  shape.push_back(3);
  py::array_t<std::uint8_t> rgb(shape);
  std::uint8_t* out = rgb.mutable_data();
  for (std::uint8_t c : colours.values) {
    *out++ = surfkit::default_palette[c].r;
    *out++ = surfkit::default_palette[c].g;
    *out++ = surfkit::default_palette[c].b;
  }
  return rgb;
}

// The colours of a picture: a 2-D array of colour numbers.
Colours read_picture(const py::handle& image, const char* routine) {
  Colours colours = read_colours(image, routine);
  if (colours.shape.size() != 2 || colours.shape[0] < 1 || colours.shape[1] < 1)
    throw py::value_error(std::string(routine) + ": expected a 2-D array of colour numbers");
  return colours;
}

// Writes the picture as a PNG; OSError with the toolkit's one-line reason.
void write_png(const Colours& colours, const std::string& path, int scale) {
  std::string reason;
  {
    py::gil_scoped_release unlocked;  // the writer keeps no state but the thread's failure reason
    if (!surfkit::write_png(path.c_str(), colours.values.data(), static_cast<int>(colours.shape[1]),
                            static_cast<int>(colours.shape[0]), scale))
      reason = surfkit::failure_reason();
  }
  if (!reason.empty()) {
    PyErr_SetString(PyExc_OSError, reason.c_str());
    throw py::error_already_set();
  }
}

void save_png(const py::object& image, const py::object& path, int scale) {
  const Colours colours = read_picture(image, "save_png");
  if (scale < 1 || scale > surfkit::png_scale_limit)
    throw py::value_error("save_png: scale must be 1 to " + std::to_string(surfkit::png_scale_limit));
  // The path as the file system's bytes, whether given as str, bytes or os.PathLike.
  const std::string name = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
  if (name.find('\0') != std::string::npos) throw py::value_error("save_png: embedded null byte in path");  // as open()
  write_png(colours, name, scale);
}

// The PNG's bytes, for Jupyter; None for an array that is no picture (a row
// sliced out, a sum), so that the display falls back to the text.
py::object png_bytes(const py::object& self) {
  Colours colours;
  try {
    colours = read_picture(self, "_repr_png_");
  } catch (const py::value_error&) {
    return py::none();
  } catch (const py::type_error&) {
    return py::none();
  }
  std::vector<unsigned char> data;
  if (!surfkit::encode_png_bytes(colours.values.data(), static_cast<int>(colours.shape[1]),
                                 static_cast<int>(colours.shape[0]), 1, data)) {
    PyErr_SetString(PyExc_OSError, surfkit::failure_reason());
    throw py::error_already_set();
  }
  return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

// A figure's PNG, for Jupyter; None for an array that is no figure.
py::object figure_png_bytes(const py::object& self) {
  py::array_t<std::uint8_t> a;
  try {
    a = py::array_t<std::uint8_t, py::array::c_style>::ensure(self);
  } catch (const py::error_already_set&) {
    return py::none();
  }
  if (!a || a.ndim() != 3 || a.shape(2) != 3 || a.shape(0) < 1 || a.shape(1) < 1) return py::none();
  surfkit::RgbImage image;
  image.height = static_cast<int>(a.shape(0));
  image.width = static_cast<int>(a.shape(1));
  image.rgb.assign(a.data(), a.data() + a.size());
  std::vector<unsigned char> data;
  if (const surfkit::Status s = surfkit::encode_figure_png(image, data); !s) throw py::value_error(s.message());
  return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

PyObject* figure_image_type = nullptr;

}  // namespace

py::object new_figure_image(int width, int height) {
  py::array_t<std::uint8_t> pixels({height, width, 3});
  std::fill_n(pixels.mutable_data(), pixels.size(), std::uint8_t{0});
  return pixels.attr("view")(py::handle(figure_image_type));
}

std::mutex& toolkit_lock() {
  static std::mutex lock;
  return lock;
}

py::object new_screen_image() {
  py::array_t<std::uint8_t> pixels({surfkit::frame_height, surfkit::frame_width});
  std::fill_n(pixels.mutable_data(), pixels.size(), std::uint8_t{0});
  return pixels.attr("view")(py::handle(image_type));
}

void add_image_functions(py::module_& m) {
  py::object ndarray = py::module_::import("numpy").attr("ndarray");
  py::dict body;
  body["__module__"] = "surfkit";
  body["__slots__"] = py::tuple();  // no instance dict: an Image is its array alone
  body["__doc__"] =
      "A picture of the screen: a numpy.ndarray of shape (480, 640), dtype uint8,\n"
      "holding colour numbers 0 to 15 (rows from the top). In Jupyter it shows\n"
      "itself as a PNG; surfkit.to_rgb gives its colours. Slices and views stay\n"
      "Images; arithmetic gives a plain numpy.ndarray and a reduction a plain NumPy\n"
      "number (image.max() is 15), since neither is a screen of colour numbers.";
  py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
      "Image", py::make_tuple(ndarray), body);
  type.attr("_repr_png_") =
      py::cpp_function(png_bytes, py::name("_repr_png_"), py::is_method(type),
                       "The picture as PNG bytes (Jupyter's rich display), or None when the array\n"
                       "is not a 2-D array of colour numbers.");
  // A ufunc's or a reduction's result is no screen of colour numbers: numpy
  // hands it to __array_wrap__, which gives a plain ndarray, or a plain NumPy
  // number for a 0-d result (image.max() is 15, not Image(15)). Views and
  // slices keep the type.
  py::dict scope;
  scope["numpy"] = py::module_::import("numpy");
  py::exec(R"(
def __array_wrap__(self, array, context=None, return_scalar=False):
    """The result of arithmetic or a reduction on an Image: a plain ndarray, or
    a plain NumPy number where it has no axes."""
    plain = array.view(numpy.ndarray)
    return plain[()] if plain.ndim == 0 else plain
)",
           scope);
  type.attr("__array_wrap__") = scope["__array_wrap__"];
  m.attr("Image") = type;
  image_type = type.release().ptr();

  py::dict figure_body;
  figure_body["__module__"] = "surfkit";
  figure_body["__slots__"] = py::tuple();
  figure_body["__doc__"] =
      "A figure: a numpy.ndarray of shape (height, width, 3), dtype uint8, of sRGB\n"
      "red, green, blue (rows from the top). In Jupyter it shows itself as a PNG.\n"
      "Arithmetic and reductions give plain NumPy results.";
  py::object figure_type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
      "FigureImage", py::make_tuple(ndarray), figure_body);
  figure_type.attr("_repr_png_") =
      py::cpp_function(figure_png_bytes, py::name("_repr_png_"), py::is_method(figure_type),
                       "The figure as PNG bytes (Jupyter's rich display), or None when the array\n"
                       "is not a (height, width, 3) array of bytes.");
  figure_type.attr("__array_wrap__") = scope["__array_wrap__"];
  m.attr("FigureImage") = figure_type;
  figure_image_type = figure_type.release().ptr();

  m.def("palette", &palette,
        "palette() -> numpy.ndarray\n\n"
        "The 16 colours as a (16, 3) uint8 array of red, green, blue: row n is colour\n"
        "number n (0 black, 1 blue, ... 14 yellow, 15 white).");
  m.def("to_rgb", &to_rgb, py::arg("image"),
        "to_rgb(image) -> numpy.ndarray\n\n"
        "The colours of an array of colour numbers through the palette: a uint8 array\n"
        "of the image's shape plus a last axis of 3 (red, green, blue), so (480, 640, 3)\n"
        "for a rendered Image. ValueError when a number lies outside 0 to 15.");
  m.def("save_png", &save_png, py::arg("image"), py::arg("path"), py::arg("scale") = 1,
        "save_png(image, path, scale=1)\n\n"
        "Writes a 2-D array of colour numbers as a 16-colour PNG at path (str or\n"
        "os.PathLike, taken as written), each pixel enlarged to scale x scale (1 to 16).\n"
        "The file appears only once complete. OSError with the reason when it cannot\n"
        "be written; ValueError for colour numbers outside 0 to 15 or a bad scale.");
}

}  // namespace surfkit_python
