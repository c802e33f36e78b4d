// animate.cpp: surfkit.animate: a scene's turntable (or its [animation]) into
// a GIF, MP4 or WebP file, returned as an Animation that a notebook shows inline.
#include "python/module.h"
#include "python/scene_source.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <surfkit/animate/animate.h>

namespace py = pybind11;

namespace surfkit_python {

namespace {

// The error has to be set before the throw, because error_already_set takes up whatever Python
// error is pending. Both steps need the GIL, so nothing may call this while it is released.
[[noreturn]] void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

// A number as TOML writes it, exactly as its double.
std::string number_text(const py::handle& value, const char* name) {
  // Python's bool is an int and would pass PyIndex_Check, so it is refused by name. A str has
  // neither __index__ nor __float__ and fails here too; without this test the py::float_
  // conversion below would parse "12" as a number.
  if (py::isinstance<py::bool_>(value) ||
      (!PyFloat_Check(value.ptr()) && !PyIndex_Check(value.ptr()) && !py::hasattr(value, "__float__")))
    throw py::type_error(std::string("animate: ") + name + " must be a number");
  char text[64];
  // Seventeen significant digits bring any double back unchanged: 0.1 is written
  // 0.10000000000000001, and 24.0 as plain 24. The longest result is about 24 characters, well
  // inside the buffer.
  std::snprintf(text, sizeof text, "%.17g", py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>());
  return text;
}

// (a, b) as the TOML array "[a, b]".
std::string pair_text(const py::handle& value, const std::string& name) {
  // A str is a sequence as well, so "12" would pass the length test if it were not ruled out
  // first. Lists and tuples both do.
  if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value) || py::len(value) != 2)
    throw py::type_error("animate: " + name + " must be a pair (from, to)");
  const py::sequence s = py::reinterpret_borrow<py::sequence>(value);
  return "[" + number_text(s[0], name.c_str()) + ", " + number_text(s[1], name.c_str()) + "]";
}

// Holds the file's name, not its bytes: html_of reads the file each time it is shown.
struct Animation {
  std::string path;
  std::string format;  // "gif", "mp4", "webp"
  int frames = 0;
  double fps = 0;
};

// Every so often from the drawing: Python's pending signals, with the GIL
// taken for the moment; a KeyboardInterrupt stops the run.
bool interrupted(void* flag) {
  // animate() releases the GIL for the whole run, and PyErr_CheckSignals needs it. A nonzero
  // result means a signal handler raised; that error stays pending, and the flag tells animate()
  // to throw it once the run has returned.
  py::gil_scoped_acquire held;
  if (PyErr_CheckSignals() == 0) return false;
  *static_cast<bool*>(flag) = true;
  return true;
}

// Each three bytes become four digits of six bits. A short last group is filled with zero bits and
// marked with '=': the single byte "M" (77) gives n = 0x4D0000, digits 19 and 16, so "TQ==". Empty
// input gives an empty string.
std::string base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Plain char may be signed: without the cast a byte such as 0xFF would widen to a negative
    // value and set bits far above its own eight.
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const unsigned n = a << 16 | b << 8 | c;
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// The file inline: an image for GIF and WebP, a looping video for MP4.
std::string html_of(const Animation& a) {
  // Read when the notebook asks, not when the file was written, so one moved or deleted since then
  // raises OSError, and a relative path depends on the current directory at that moment.
  std::ifstream in(a.path, std::ios::binary);
  if (!in) raise(PyExc_OSError, "animate: cannot read '" + a.path + "'");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string data = base64(bytes.str());
  if (a.format == "mp4")
    return "<video autoplay loop muted playsinline controls src=\"data:video/mp4;base64," + data + "\"></video>";
  return "<img src=\"data:image/" + a.format + ";base64," + data + "\"/>";
}

// Arguments left at None change nothing; the others become "animation.key=value" overrides beside
// the scene's text. Their form is checked here, their meaning by load_scene_text. That pass yields
// the error list and the final frames and fps, while animate_scene is handed the text and
// overrides, not the checked Scene.
Animation animate(const py::object& scene, const py::object& path, const py::object& frames, const py::object& fps,
                  const py::object& turn, const py::object& elevation, const py::object& zoom,
                  const py::object& sweep, const py::object& threads, bool dither) {
  surfkit::AnimateOptions options;
  options.output = py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
  // A std::string can carry a null byte, but a C file name ends at it, so the name tested for its
  // ending could differ from the one opened.
  if (options.output.find('\0') != std::string::npos) raise(PyExc_ValueError, "animate: embedded null byte in path");
  surfkit::AnimationFormat format{};
  if (!surfkit::animation_format_of(options.output, format))
    raise(PyExc_ValueError, "animate: '" + options.output + "': the name must end in .gif, .mp4 or .webp");
  if (!surfkit::animation_format_available(format))
    raise(PyExc_ValueError, std::string("animate: this surfkit was built without ") +
                                surfkit::animation_format_name(format));
  if (!threads.is_none()) {
    if (py::isinstance<py::bool_>(threads) || !PyIndex_Check(threads.ptr()))
      throw py::type_error("animate: threads must be an integer");
    // PyNumber_Index returns a new reference, hence the steal. The range is compared between
    // Python integers, before the cast, so 2**70 gets the ValueError below and not a failed
    // conversion.
    const py::int_ n = py::reinterpret_steal<py::int_>(PyNumber_Index(threads.ptr()));
    if (n < py::int_(0) || n > py::int_(surfkit::render_thread_limit))
      raise(PyExc_ValueError, "animate: threads must be 0 (every CPU) or a count up to " +
                                  std::to_string(surfkit::render_thread_limit));
    options.threads = n.cast<int>();
  }
  options.dither = dither;

  const SceneSource source = read_source(scene, "animate");
  surfkit::AnimationSource animation;
  // All three kinds end as text with a name to go with it, a dict by writing its table out again,
  // so one loader serves them all.
  switch (source.kind) {
    case SceneSource::file:
      animation = {source.body, source.path, {}};
      break;
    case SceneSource::text:
      animation = {source.body, "<string>", {}};
      break;
    case SceneSource::dict: {
      std::ostringstream text;
      text << source.table;
      animation = {text.str(), "<dict>", {}};
      break;
    }
  }
  // A reference into animation, so what is pushed here reaches both the check and the drawing.
  std::vector<std::string>& sets = animation.input.overrides;
  if (!frames.is_none()) {
    if (py::isinstance<py::bool_>(frames) || !PyIndex_Check(frames.ptr()))
      throw py::type_error("animate: frames must be an integer");
    sets.push_back("animation.frames=" + py::str(frames).cast<std::string>());
  }
  if (!fps.is_none()) sets.push_back("animation.fps=" + number_text(fps, "fps"));
  if (!turn.is_none()) sets.push_back("animation.turn=" + number_text(turn, "turn"));
  if (!elevation.is_none()) sets.push_back("animation.elevation=" + pair_text(elevation, "elevation"));
  if (!zoom.is_none()) sets.push_back("animation.zoom=" + pair_text(zoom, "zoom"));
  if (!sweep.is_none()) {
    if (!py::isinstance<py::dict>(sweep)) throw py::type_error("animate: sweep must be a dict {name: (from, to)}");
    // {"a": (0, 1.5)} adds "animation.sweep.a=[0, 1.5]"; an empty dict adds nothing.
    for (const auto& [name, range] : sweep.cast<py::dict>()) {
      if (!py::isinstance<py::str>(name)) throw py::type_error("animate: sweep's names must be strings");
      const std::string key = name.cast<std::string>();
      sets.push_back("animation.sweep." + key + "=" + pair_text(range, "sweep " + key));
    }
  }

  // The scene's faults first, all of them, as ValueError.
  surfkit::Scene checked;
  std::vector<std::string> errors;
  if (!surfkit::load_scene_text(animation.text, animation.name, animation.input, checked, errors)) {
    std::string text;
    for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
    raise(PyExc_ValueError, text);
  }
  bool stopped = false;
  options.stop = interrupted;
  options.stop_context = &stopped;
  surfkit::Status status;
  {
    // The GIL goes before the lock is taken: a thread waiting for the lock with the GIL held would
    // block the render that owns it, whose interrupted() needs the GIL. Leaving the block undoes
    // them in reverse, lock first.
    py::gil_scoped_release unlocked;
    // The children are forked from this thread: no other render may be half way meanwhile.
    std::lock_guard<std::mutex> hold(toolkit_lock());
    status = surfkit::animate_scene(animation, options);
  }
  // Tested before status, so that an interrupted run surfaces as the pending Python error and not
  // as an OSError.
  if (stopped) throw py::error_already_set();
  if (!status) raise(PyExc_OSError, status.message());
  // Frames and fps come from the checked scene, so they include its own table and the defaults,
  // not just the arguments.
  return {options.output, format == surfkit::AnimationFormat::gif ? "gif"
                          : format == surfkit::AnimationFormat::mp4 ? "mp4"
                                                                     : "webp",
          checked.animation.frames, static_cast<double>(checked.animation.fps)};
}

}  // namespace

// No constructor is bound, so Python code gets an Animation only from animate(), and its fields
// are read-only.
void add_animate_function(py::module_& m) {
  py::class_<Animation>(m, "Animation", "An animation file surfkit.animate wrote; a notebook shows it inline.")
      .def_readonly("path", &Animation::path, "The file, as given")
      .def_readonly("format", &Animation::format, "\"gif\", \"mp4\" or \"webp\"")
      .def_readonly("frames", &Animation::frames)
      .def_readonly("fps", &Animation::fps)
      .def("_repr_html_", &html_of)
      .def("__repr__", [](const Animation& a) {
        char text[64];
        std::snprintf(text, sizeof text, "%d frames at %g fps", a.frames, a.fps);
        return "surfkit.Animation(" + py::repr(py::str(a.path)).cast<std::string>() + ", " + text + ")";
      });
  m.def("animate", &animate, py::arg("scene"), py::arg("path"), py::kw_only(), py::arg("frames") = py::none(),
        py::arg("fps") = py::none(), py::arg("turn") = py::none(), py::arg("elevation") = py::none(),
        py::arg("zoom") = py::none(), py::arg("sweep") = py::none(), py::arg("threads") = py::none(),
        py::arg("dither") = false,
        R"(animate(scene, path, *, frames=None, fps=None, turn=None, elevation=None, zoom=None, sweep=None, threads=None, dither=False) -> Animation

Draws a scene turning about world z (or as its [animation] table says) and
writes it to path, whose name ends in .gif, .mp4 or .webp; the same file as
`surfkit animate`. The file appears only once complete.

scene      a path, the scene's TOML text or a dict, as for render.
frames     frames in all (default 72); fps frames a second (default 24).
turn       degrees turned over the animation (default 360).
elevation  (from, to): the view's elevation in degrees, first frame to last.
zoom       (from, to): factors of the view's scale, first frame to last.
sweep      {name: (from, to)}: constants of [constants] moved frame by frame.
threads    frames drawn at once; None or 0 for every CPU.
dither     a figure scene's GIF: error diffusion over its one palette.

Returns an Animation (path, format, frames, fps) that shows itself in Jupyter.
Raises ValueError for a fault in the scene or the arguments, OSError when the
file cannot be written or an encoder fails, KeyboardInterrupt when interrupted
(then nothing is written).)");
}

}  // namespace surfkit_python
