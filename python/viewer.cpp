// viewer.cpp: surfkit.Viewer: a scene served as a web page (web/web_server.h)
// on this machine, shown inline in Jupyter as an iframe of the page.
#include "python/module.h"

#include <string>

#include <surfkit/web/web_server.h>

namespace py = pybind11;

namespace surfkit_python {

namespace {

// Owns one running web server for one scene. The constructor either leaves a started server in
// server_ or throws, and from then on a null server_ is the sole mark of a closed viewer, which
// closed(), html() and repr() test.
class Viewer {
 public:
  Viewer(const py::object& scene, const std::string& host, int port, int width, int height)
      : width_(width), height_(height) {
    // Both range checks come before the scene is loaded, so a bad argument costs no reading or
    // parsing.
    if (port < 0 || port > 65535) throw py::value_error("Viewer: port must be 0 (a free one) to 65535");
    if (width < 1 || height < 1) throw py::value_error("Viewer: width and height must be positive");
    // Reads Python objects, so it must run before the GIL is released below.
    const surfkit::Scene loaded = load_scene_argument(scene, "Viewer");
    surfkit::WebServerOptions options;
    options.host = host;
    options.port = port;
    surfkit::Status started;
    {
      // Other Python threads run while the server starts. The inner scope ends before the status
      // is tested because raising the error needs the GIL again.
      py::gil_scoped_release unlocked;
      started = surfkit::start_web_server(loaded, options, server_);
    }
    if (!started) {
      PyErr_SetString(PyExc_OSError, ("Viewer: " + started.message()).c_str());
      throw py::error_already_set();
    }
    // Kept as copies, so url() and port() still answer after close() has dropped the server. The
    // port is asked of the server because an argument of 0 names none.
    url_ = surfkit::web_server_url(*server_);
    port_ = surfkit::web_server_port(*server_);
  }
  ~Viewer() { close(); }

  // Waits for the frames being drawn; the server's threads never take the GIL.
  void close() {
    // Makes a second call harmless, such as the destructor's after an explicit close() or a
    // with-block.
    if (!server_) return;
    py::gil_scoped_release unlocked;
    server_.reset();
  }
  bool closed() const { return !server_; }
  const std::string& url() const { return url_; }
  int port() const { return port_; }

  // With the default size an open viewer gives an iframe of width 800 and height 600; a closed one
  // gives a plain paragraph, with no link to a dead page.
  std::string html() const {
    if (!server_) return "<p>surfkit.Viewer: closed</p>";
    return "<iframe src=\"" + url_ + "\" width=\"" + std::to_string(width_) + "\" height=\"" +
           std::to_string(height_) + "\" style=\"border: 1px solid #ddd\" title=\"surfkit viewer\"></iframe>";
  }

  std::string repr() const {
    return server_ ? "<surfkit.Viewer " + url_ + ">" : std::string("<surfkit.Viewer closed>");
  }

 private:
  surfkit::WebServerHandle server_;
  std::string url_;
  int port_ = 0, width_, height_;
};

}  // namespace

// __enter__ hands back the same viewer by reference, not a copy. __exit__ returns None, so an
// exception raised in the with-block still propagates after the server stops.
void add_viewer_class(py::module_& m) {
  py::class_<Viewer>(m, "Viewer", R"(Viewer(scene, *, host="127.0.0.1", port=0, width=800, height=600)

Serves scene (a path, the scene's TOML text or a dict, as render takes it) as
a web page, as `surfkit serve` does: drag turns the view, the wheel zooms,
Home restores, buttons save the view as PNG or as a view file. In Jupyter the
page shows inline (an iframe of width x height); elsewhere open v.url.

The server listens on host (this machine only by default) at port (0: a free
one) and answers only requests that carry the token in v.url. It stops when
close() is called, when a with-block ends, or when the Viewer is collected.)")
      .def(py::init<const py::object&, const std::string&, int, int, int>(), py::arg("scene"), py::kw_only(),
           py::arg("host") = "127.0.0.1", py::arg("port") = 0, py::arg("width") = 800, py::arg("height") = 600)
      .def_property_readonly("url", &Viewer::url, "The page's address, token included")
      .def_property_readonly("port", &Viewer::port)
      .def_property_readonly("closed", &Viewer::closed)
      .def("close", &Viewer::close, "Stops the server (waiting for frames being drawn); safe to call again")
      .def("_repr_html_", &Viewer::html)
      .def("__repr__", &Viewer::repr)
      .def("__enter__", [](Viewer& v) -> Viewer& { return v; }, py::return_value_policy::reference)
      .def("__exit__", [](Viewer& v, const py::args&) { v.close(); });
}

}  // namespace surfkit_python
