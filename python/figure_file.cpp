// figure_file.cpp: surfkit.save_figure: a figure scene written as PNG, SVG or
// PDF, chosen by the file name, as `surfkit render SCENE -o FILE` writes it.
#include "python/module.h"

#include <string>

#include <surfkit/figure/figure.h>
#include <surfkit/vector/vector_figure.h>

namespace py = pybind11;

namespace surfkit_python {

namespace {

// Turns Python arguments into a scene and a FigureView, then draws and writes the file with the
// GIL released. The order matters: converting arguments and raising errors need the GIL, so
// save_figure finishes all conversion first and carries failures out of the unlocked block as
// plain values. The [view] overrides are laid over the scene before the final frame size is worked
// out and checked, and only then is a writer chosen.
[[noreturn]] void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

// Takes Python and NumPy integers through __index__, so 3.0 is refused. A bool also has __index__
// and has to be turned away by name, or True would pass as 1.
int whole_of(const py::handle& value, const char* what) {
  if (py::isinstance<py::bool_>(value) || !PyIndex_Check(value.ptr()))
    throw py::type_error(std::string("save_figure: ") + what + " must be an integer");
  return py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr())).cast<int>();
}

// The type test comes first because Python's float conversion also parses text: without it the
// string "2.5" would be accepted.
double number_of(const py::handle& value, const char* what) {
  if (!PyFloat_Check(value.ptr()) && !PyIndex_Check(value.ptr()))
    throw py::type_error(std::string("save_figure: ") + what + " must be a number");
  return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

void save_figure(const py::object& scene_argument, const py::object& output, const py::object& size,
                 const py::object& direction, const py::object& scale, const py::object& eye_distance,
                 const py::object& threads) {
  const std::string path = py::module_::import("os").attr("fsdecode")(output).cast<std::string>();
  // std::string carries a null byte along, but a C file call would end the name there and open a
  // different file.
  if (path.find('\0') != std::string::npos) raise(PyExc_ValueError, "save_figure: embedded null byte in output");
  surfkit::Scene scene = load_scene_argument(scene_argument, "save_figure");
  // Tested before the options are read, so a screen scene gets this error even when size or
  // direction is wrong too.
  if (scene.output.renderer != surfkit::SceneRenderer::figure)
    raise(PyExc_ValueError, "save_figure: " + scene.name + " draws the screen, not a figure (render gives its Image)");
  surfkit::FigureView view;
  if (!size.is_none()) {
    // A str is a sequence to Python, so "ab" would pass the length test; len comes last because it
    // raises on objects without a length.
    if (!py::isinstance<py::sequence>(size) || py::isinstance<py::str>(size) || py::len(size) != 2)
      throw py::type_error("save_figure: size must be a sequence (width, height)");
    const py::sequence s = size.cast<py::sequence>();
    // Only the type is checked here; the range waits for the finished frame below.
    view.width = whole_of(s[0], "size");
    view.height = whole_of(s[1], "size");
  }
  if (!direction.is_none()) {
    if (!py::isinstance<py::sequence>(direction) || py::isinstance<py::str>(direction) || py::len(direction) != 3)
      throw py::type_error("save_figure: direction must be a sequence of 3 numbers");
    const py::sequence d = direction.cast<py::sequence>();
    view.view.has_direction = true;
    view.view.direction = {number_of(d[0], "direction"), number_of(d[1], "direction"), number_of(d[2], "direction")};
  }
  // The comma puts both assignments under the one if. The flag, not the number, marks the value as
  // given, so an explicit 0 still counts.
  if (!scale.is_none()) view.view.has_scale = true, view.view.scale = number_of(scale, "scale");
  if (!eye_distance.is_none())
    view.view.has_eye_distance = true, view.view.eye_distance = number_of(eye_distance, "eye_distance");
  if (!threads.is_none()) view.threads = whole_of(threads, "threads");
  if (view.threads < 0 || view.threads > surfkit::render_thread_limit)
    raise(PyExc_ValueError, "save_figure: threads must be 0 (every CPU) or a count up to " +
                                std::to_string(surfkit::render_thread_limit));
  // Done apart from the drawing so that a bad view raises ValueError, while a failure in saved
  // becomes OSError.
  if (surfkit::Status laid = surfkit::apply_view_override(scene, view.view); !laid)
    raise(PyExc_ValueError, "save_figure: " + laid.message());
  // Size and threads stay in view, since the frame and the renderers still read them.
  view.view = {};  // laid over the scene already
  surfkit::Status saved;
  bool bad_size = false;
  {
    // The figure renderers keep no process-wide state: no toolkit lock.
    py::gil_scoped_release unlocked;
    const surfkit::FigureFrame frame = surfkit::figure_frame(scene, view);
    // Tests the frame rather than the arguments, so a size from the scene is held to the same
    // limits. With size=(8, 600) the width is below 16, bad_size is set and neither writer runs.
    bad_size = frame.width < surfkit::figure_side_min || frame.width > surfkit::figure_side_limit ||
               frame.height < surfkit::figure_side_min || frame.height > surfkit::figure_side_limit;
    surfkit::VectorFormat format;
    if (bad_size) {
    } else if (surfkit::vector_format_of_path(path, format)) {
      saved = surfkit::save_vector_figure(scene, view, path);
    } else {
      surfkit::RgbImage image;
      saved = surfkit::render_figure(scene, view, image);
      // Runs only after a successful draw, so saved keeps the first failure.
      if (saved) saved = surfkit::save_figure_png(image, path);
    }
  }
  // The GIL is held again from here, as setting a Python error requires.
  if (bad_size) raise(PyExc_ValueError, "save_figure: size must be from 16 to 8192 pixels a side");
  if (!saved) raise(PyExc_OSError, saved.message());
}

}  // namespace

void add_save_figure_function(py::module_& m) {
  m.def("save_figure", &save_figure, py::arg("scene"), py::arg("output"), py::kw_only(), py::arg("size") = py::none(),
        py::arg("direction") = py::none(), py::arg("scale") = py::none(), py::arg("eye_distance") = py::none(),
        py::arg("threads") = py::none(),
        R"(save_figure(scene, output, *, size=None, direction=None, scale=None, eye_distance=None, threads=None)

Draws a figure scene and writes it to output (str or os.PathLike): an SVG or a
PDF where the name ends in .svg or .pdf (any case), else a PNG; the same bytes
as `surfkit render SCENE -o OUTPUT` writes. In the SVG and PDF every patch is a
filled polygon, split where surfaces cross, curves are paths of their visible
parts and the PDF's text is searchable.

scene         a path, the scene's TOML text or a dict, as for render.
size          (width, height) in pixels, 16 to 8192 each; None: [figure] size.
direction, scale, eye_distance
              replace the [view] values, as for render.
threads       worker threads for a PNG, 0 to 1024; None or 0 for every CPU.

Raises what render raises for the scene, ValueError for a screen scene or a
size out of range, OSError when the file cannot be written. The GIL is
released while drawing, and figures may be drawn from several threads at once.)");
}

}  // namespace surfkit_python
