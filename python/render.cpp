// render.cpp: surfkit.render: a scene file, its TOML text or a dict of the same
// structure, drawn headless into a new Image.
#include "python/module.h"
#include "python/scene_source.h"

#include <pybind11/numpy.h>

#include <signal.h>

#include <string>
#include <vector>

#include <surfkit/figure/figure.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/interrupt.h>
#include <surfkit/scene/scene.h>
#include <surfkit/scene/scene_toml.h>

namespace py = pybind11;

namespace surfkit_python {

namespace {

// Display names of scenes that have no file, as Python names code without one.
constexpr const char* text_name = "<string>";
constexpr const char* dict_name = "<dict>";

[[noreturn]] void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

// An OSError whose text is the command's message, of the subclass its errno
// picks (FileNotFoundError, IsADirectoryError ...), errno kept: Python's own
// "[Errno N] ..." form would differ from what the command prints.
[[noreturn]] void raise_os_error(int error_number, const std::string& message) {
  py::object type = py::reinterpret_borrow<py::object>(PyExc_OSError);
  if (error_number != 0) type = py::reinterpret_borrow<py::object>(type(error_number, "").get_type());
  py::object error = type(message);
  if (error_number != 0) error.attr("errno") = error_number;
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

// The messages one per line, as the command prints them.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// ---- A dict as a TOML table ---------------------------------------------------

// Deeper than any scene goes; a list that holds itself ends here, not in a stack overflow.
constexpr int max_dict_depth = 32;

[[noreturn]] void dict_fault(const std::string& path, const std::string& what) {
  raise(PyExc_ValueError, std::string(dict_name) + ": " + (path.empty() ? "" : path + ": ") + what);
}

toml::table table_of(const py::dict& dict, const std::string& path, int depth);
toml::array array_of(const py::sequence& items, const std::string& path, int depth);

// Hands the TOML form of one value to put; path names it in messages, as a
// dotted key path with indices from 0 (layers.2.color).
template <class Put>
void convert_value(const py::handle& value, const std::string& path, int depth, Put&& put) {
  if (depth > max_dict_depth) dict_fault(path, "nested more than " + std::to_string(max_dict_depth) + " deep");
  if (py::isinstance<py::bool_>(value)) {  // before int: True is an int to Python, a boolean to TOML
    put(toml::value<bool>(value.cast<bool>()));
  } else if (PyIndex_Check(value.ptr())) {  // int, numpy's integers
    long long n = 0;
    try {
      n = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr())).cast<long long>();
    } catch (const py::cast_error&) {
      dict_fault(path, "the integer does not fit 64 bits");
    }
    put(toml::value<std::int64_t>(n));
  } else if (PyFloat_Check(value.ptr()) || py::hasattr(value, "__float__")) {  // float, numpy's floats
    put(toml::value<double>(py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>()));
  } else if (py::isinstance<py::str>(value)) {
    put(toml::value<std::string>(value.cast<std::string>()));
  } else if (py::isinstance<py::dict>(value)) {
    put(table_of(value.cast<py::dict>(), path, depth + 1));
  } else if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    put(array_of(value.cast<py::sequence>(), path, depth + 1));
  } else {
    dict_fault(path, "a " + py::str(value.get_type().attr("__name__")).cast<std::string>() +
                         " is no TOML value (numbers, strings, booleans, lists and dicts are)");
  }
}

toml::array array_of(const py::sequence& items, const std::string& path, int depth) {
  toml::array array;
  for (std::size_t i = 0; i < items.size(); ++i)
    convert_value(items[i], path + "." + std::to_string(i), depth,
                  [&](auto&& v) { array.push_back(std::forward<decltype(v)>(v)); });
  return array;
}

toml::table table_of(const py::dict& dict, const std::string& path, int depth) {
  toml::table table;
  for (const auto& [key, value] : dict) {
    if (!py::isinstance<py::str>(key)) dict_fault(path, "keys are strings, not " + py::repr(key).cast<std::string>());
    const std::string name = key.cast<std::string>();
    convert_value(value, path.empty() ? name : path + "." + name, depth,
                  [&](auto&& v) { table.insert_or_assign(name, std::forward<decltype(v)>(v)); });
  }
  return table;
}

}  // namespace

// ---- The arguments ------------------------------------------------------------

SceneSource read_source(const py::object& scene, const char* function) {
  SceneSource source;
  if (py::isinstance<py::dict>(scene)) {
    source.kind = SceneSource::dict;
    source.table = table_of(scene.cast<py::dict>(), "", 0);
    return source;
  }
  if (py::isinstance<py::str>(scene)) {
    std::string s = scene.cast<std::string>();
    if (s.find('\n') != std::string::npos) {
      source.kind = SceneSource::text;
      source.body = std::move(s);
      return source;
    }
  } else if (!py::hasattr(scene, "__fspath__")) {
    throw py::type_error(std::string(function) + ": scene is a path, the scene's TOML text or a dict, not " +
                         py::str(scene.get_type().attr("__name__")).cast<std::string>());
  }
  source.path = py::module_::import("os").attr("fsdecode")(scene).cast<std::string>();
  if (source.path.find('\0') != std::string::npos)
    raise(PyExc_ValueError, std::string(function) + ": embedded null byte in scene path");
  int error_number = 0;
  std::string problem;
  {
    py::gil_scoped_release unlocked;  // a slow disk keeps only this thread waiting
    problem = surfkit::read_scene_file(source.path, source.body, error_number);
  }
  if (!problem.empty()) raise_os_error(error_number, problem);
  return source;
}

namespace {

// A number argument as the scene takes a number: its double value, held as Real.
surfkit::Real real_of(const py::handle& value, const char* name) {
  if (!PyFloat_Check(value.ptr()) && !PyIndex_Check(value.ptr()) && !py::hasattr(value, "__float__"))
    throw py::type_error(std::string("render: ") + name + " must be a number");
  return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

surfkit::ViewOverride view_of(const py::object& direction, const py::object& scale, const py::object& eye_distance) {
  surfkit::ViewOverride view;
  if (!direction.is_none()) {
    if (!py::isinstance<py::sequence>(direction) || py::isinstance<py::str>(direction))
      throw py::type_error("render: direction must be a sequence of 3 numbers");
    const py::sequence d = direction.cast<py::sequence>();
    if (d.size() != 3) raise(PyExc_ValueError, "render: direction must be a sequence of 3 numbers");
    view.has_direction = true;
    view.direction = {real_of(d[0], "direction"), real_of(d[1], "direction"), real_of(d[2], "direction")};
  }
  if (!scale.is_none()) {
    view.has_scale = true;
    view.scale = real_of(scale, "scale");
  }
  if (!eye_distance.is_none()) {
    view.has_eye_distance = true;
    view.eye_distance = real_of(eye_distance, "eye_distance");
  }
  return view;
}

// ---- The drawing --------------------------------------------------------------

// Ctrl-C while a render draws without the GIL: Python's own handler only notes
// the signal for the interpreter, which runs no Python code until the render
// returns. While the render draws, a handler of ours asks the drawing to stop
// and passes the signal on to the one it replaced; Python then raises the
// KeyboardInterrupt as soon as the GIL is back.
struct sigaction replaced_sigint;

void stop_on_sigint(int signal, siginfo_t* info, void* context) {
  surfkit::request_drawing_stop();
  if (replaced_sigint.sa_flags & SA_SIGINFO)
    replaced_sigint.sa_sigaction(signal, info, context);
  else if (replaced_sigint.sa_handler != SIG_DFL && replaced_sigint.sa_handler != SIG_IGN)
    replaced_sigint.sa_handler(signal);
}

// Installed for its lifetime where Python handles SIGINT (a handler of its
// own, in the main thread: the only one Python runs signal handlers in).
class StopOnSigint {
 public:
  StopOnSigint() {
    surfkit::clear_drawing_stop();
    const py::module_ threading = py::module_::import("threading");
    if (!threading.attr("current_thread")().is(threading.attr("main_thread")())) return;
    struct sigaction now;
    if (sigaction(SIGINT, nullptr, &now) != 0) return;
    const bool handled = (now.sa_flags & SA_SIGINFO) || (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
    if (!handled) return;
    replaced_sigint = now;
    struct sigaction ours = {};
    ours.sa_sigaction = stop_on_sigint;
    ours.sa_flags = SA_SIGINFO | (now.sa_flags & SA_RESTART);
    sigemptyset(&ours.sa_mask);
    installed_ = sigaction(SIGINT, &ours, nullptr) == 0;
  }
  ~StopOnSigint() {
    if (installed_) sigaction(SIGINT, &replaced_sigint, nullptr);
  }
  StopOnSigint(const StopOnSigint&) = delete;
  StopOnSigint& operator=(const StopOnSigint&) = delete;

 private:
  bool installed_ = false;
};

// What went wrong, raised once the GIL is back: a scene error or a file failure.
struct Outcome {
  PyObject* error_type = nullptr;  // null when drawn
  std::string message;
  bool interrupted = false;
};

// The scene compiled; false with the reader's messages as a ValueError.
bool load(const SceneSource& source, surfkit::Scene& scene, Outcome& outcome) {
  std::vector<std::string> errors;
  bool loaded = false;
  switch (source.kind) {
    case SceneSource::file:
      loaded = surfkit::load_scene_text(source.body, source.path, {}, scene, errors);
      break;
    case SceneSource::text:
      loaded = surfkit::load_scene_text(source.body, text_name, {}, scene, errors);
      break;
    case SceneSource::dict:
      loaded = surfkit::load_scene_table(source.table, dict_name, scene, errors);
      break;
  }
  if (!loaded) outcome = {PyExc_ValueError, joined(errors)};
  return loaded;
}

Outcome load_and_draw(const SceneSource& source, const surfkit::ViewOverride& view,
                      const surfkit::RenderOptions& options, std::uint8_t* pixels) {
  surfkit::Scene scene;
  if (Outcome failed; !load(source, scene, failed)) return failed;
  if (surfkit::Status laid = surfkit::apply_view_override(scene, view); !laid)
    return {PyExc_ValueError, "render: " + laid.message()};

  // A fresh screen each time, as a program's start gives it; never a window.
  surfkit::set_window_allowed(false);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  const surfkit::Status drawn = surfkit::render_scene(scene, options);
  std::memcpy(pixels, surfkit::frame_pixels(), std::size_t{surfkit::frame_width} * surfkit::frame_height);
  surfkit::closegraph();
  // Drawing fails only on files: an output that cannot be written, a patch file
  // that cannot be made or read back.
  if (drawn.interrupted()) return {nullptr, "", true};
  if (!drawn) return {PyExc_OSError, drawn.message()};
  return {};
}

py::object render(const py::object& scene, const py::object& direction, const py::object& scale,
                  const py::object& eye_distance, bool write_files, const py::object& directory,
                  const py::object& threads) {
  surfkit::RenderOptions options;
  if (!threads.is_none()) {
    // The command's range.
    if (py::isinstance<py::bool_>(threads) || !PyIndex_Check(threads.ptr()))
      throw py::type_error("render: threads must be an integer");
    const py::int_ n = py::reinterpret_steal<py::int_>(PyNumber_Index(threads.ptr()));
    if (n < py::int_(0) || n > py::int_(surfkit::render_thread_limit))
      raise(PyExc_ValueError, "render: threads must be 0 (every CPU) or a count up to " +
                                  std::to_string(surfkit::render_thread_limit));
    options.threads = n.cast<int>();
  }
  if (!directory.is_none() && !write_files) raise(PyExc_ValueError, "render: directory= needs write_files=True");
  options.private_files = !write_files;
  if (!directory.is_none()) options.output_dir = py::module_::import("os").attr("fsdecode")(directory).cast<std::string>();
  if (options.output_dir.find('\0') != std::string::npos)
    raise(PyExc_ValueError, "render: embedded null byte in directory");  // as open() says
  const surfkit::ViewOverride view = view_of(direction, scale, eye_distance);
  const SceneSource source = read_source(scene, "render");
  if (source.kind == SceneSource::file) options.inputs = {{source.path, "the scene file"}};

  // A figure scene draws reentrantly: no toolkit lock, the GIL released.
  {
    surfkit::Scene loaded = load_scene_argument(scene, "render");
    if (loaded.output.renderer == surfkit::SceneRenderer::figure) {
      if (write_files) raise(PyExc_ValueError, "render: write_files draws a screen scene's files; save a figure with save_figure");
      surfkit::FigureView figure_view;
      figure_view.view = view;
      figure_view.threads = options.threads;
      surfkit::RgbImage picture;
      surfkit::Status drawn;
      {
        py::gil_scoped_release unlocked;
        drawn = surfkit::render_figure(loaded, figure_view, picture);
      }
      if (!drawn) raise(PyExc_ValueError, "render: " + drawn.message());
      py::object figure = new_figure_image(picture.width, picture.height);
      std::memcpy(py::array(figure).mutable_data(), picture.rgb.data(), picture.rgb.size());
      return figure;
    }
  }
  py::object image = new_screen_image();
  std::uint8_t* pixels = static_cast<std::uint8_t*>(py::array(image).mutable_data());
  Outcome outcome;
  {
    StopOnSigint stop;
    py::gil_scoped_release unlocked;
    std::lock_guard<std::mutex> hold(toolkit_lock());
    outcome = load_and_draw(source, view, options, pixels);
  }
  if (outcome.interrupted) {
    // Python's handler runs now: KeyboardInterrupt, or whatever a handler of
    // the program's own raises; one that raises nothing still ends the render.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
  if (outcome.error_type) raise(outcome.error_type, outcome.message);
  return image;
}

}  // namespace

surfkit::Scene load_scene_argument(const py::object& scene, const char* function) {
  const SceneSource source = read_source(scene, function);
  surfkit::Scene loaded;
  Outcome outcome;
  bool ok = false;
  {
    py::gil_scoped_release unlocked;  // compiling touches nothing process-wide
    ok = load(source, loaded, outcome);
  }
  if (!ok) raise(outcome.error_type, outcome.message);
  return loaded;
}

void add_render_function(py::module_& m) {
  m.def("render", &render, py::arg("scene"), py::kw_only(), py::arg("direction") = py::none(),
        py::arg("scale") = py::none(), py::arg("eye_distance") = py::none(), py::arg("write_files") = false,
        py::arg("directory") = py::none(), py::arg("threads") = py::none(),
        R"(render(scene, *, direction=None, scale=None, eye_distance=None, write_files=False, directory=None, threads=None) -> FigureImage or Image

Draws a scene and returns its picture. A figure scene (one that names no
renderer, or [output] renderer = "figure") gives a FigureImage of shape
(height, width, 3), uint8 sRGB: the pixels of the PNG `surfkit render` writes;
figures draw at once on any threads, without the toolkit's lock. A screen scene
gives an Image of shape (480, 640) holding colour numbers 0 to 15; the same
bytes as `surfkit render` writes to its image file. No window is opened.

scene         a path to a scene file (str or os.PathLike), the scene's TOML text
              (a str holding a newline), or a dict of the same structure as the
              file (keys are strings; values numbers, strings, booleans, lists
              and dicts).
direction, scale, eye_distance
              replace the [view] values: direction a sequence of 3 numbers.
write_files   False: the shaded layers' patch and settings files are drawn in
              a private temporary directory, removed afterwards, and no file
              the scene names is written ([output] included). True: every file
              is written, as the command does, in directory (default: the
              current directory).
threads       worker threads while drawing, 0 to 1024; None or 0 for every
              CPU the process may use. The pixels are the same for every count.

Raises ValueError for a fault in the scene (the command's one-line messages,
FILE:LINE:COLUMN first where there is a place; several lines when there are
several faults), OSError with the command's message when a file cannot be
read or written (a scene file that cannot be read as the subclass of its
errno, FileNotFoundError say). Renders run one at a time; the GIL is released
while drawing.)");
}

}  // namespace surfkit_python
