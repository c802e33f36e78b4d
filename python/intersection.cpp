// intersection.cpp: surfkit.intersection: every branch of a scene's intersection
// layer, found by the search, as NumPy arrays of the rows `surfkit curve` writes.
#include "python/module.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include <surfkit/scene/scene_curve.h>

namespace py = pybind11;

namespace surfkit_python {

namespace {

// Picks one intersection layer of a scene, searches its curve and copies each branch into a NumPy
// array of its own. The layer number is checked against the loaded scene, the search runs without
// the GIL, and the arrays are built only after it is taken back, because creating Python objects
// needs it. A curve without branches gives an empty list.
py::list intersection(const py::object& scene_argument, const py::object& layer_argument) {
  if (py::isinstance<py::bool_>(layer_argument) || !PyIndex_Check(layer_argument.ptr()))
    throw py::type_error("intersection: layer must be an integer");
  // Kept as a Python int until the range is known: 2**40 then gets the ValueError below instead of
  // failing in the cast to int.
  const py::int_ layer_number = py::reinterpret_steal<py::int_>(PyNumber_Index(layer_argument.ptr()));
  const surfkit::Scene scene = load_scene_argument(scene_argument, "intersection");
  const int count = [&] {
    int n = 0;
    for (const surfkit::SceneLayer& l : scene.layers) n += l.kind == surfkit::LayerKind::intersection ? 1 : 0;
    return n;
  }();
  // With two intersection layers 0 and 1 pass, while 2 and -1 are refused: negatives do not count
  // from the end. A scene with none refuses even the default 0.
  if (layer_number < py::int_(0) || layer_number >= py::int_(count)) {
    PyErr_SetString(PyExc_ValueError, (scene.name + ": there is no intersection layer " +
                                       py::cast<std::string>(py::str(static_cast<py::object>(layer_number))) +
                                       " (they are counted from 0)")
                                          .c_str());
    throw py::error_already_set();
  }
  // Translates the count among intersection layers into a position among all layers; the cast
  // cannot overflow after the range check.
  const int index = surfkit::intersection_layer_index(scene, layer_number.cast<int>());
  surfkit::IntersectionCurve curve;
  {
    // The search touches nothing process-wide: no toolkit lock, other threads run.
    py::gil_scoped_release unlocked;
    curve = surfkit::search_layer_curve(scene, scene.layers[static_cast<std::size_t>(index)]);
  }
  py::list branches;
  for (const surfkit::CurveBranch& b : curve.branches) {
    py::array_t<double> rows({static_cast<py::ssize_t>(b.points.size()), py::ssize_t{7}});
    // This accessor skips bounds checks, so the loops must stay within the shape given above.
    auto out = rows.mutable_unchecked<2>();
    for (std::size_t i = 0; i < b.points.size(); ++i) {
      const surfkit::CurvePoint& p = b.points[i];
      // The column order is what callers index by and must match the docstring.
      const surfkit::Real values[7] = {p.x, p.y, p.z, p.u1, p.v1, p.u2, p.v2};
      for (int k = 0; k < 7; ++k) out(static_cast<py::ssize_t>(i), k) = static_cast<double>(values[k]);
    }
    branches.append(rows);
  }
  return branches;
}

}  // namespace

void add_intersection_function(py::module_& m) {
  m.def("intersection", &intersection, py::arg("scene"), py::arg("layer") = 0,
        R"(intersection(scene, layer=0) -> list of numpy.ndarray

Every branch of the curve of an intersection layer of the scene, found by the
search as `surfkit curve` finds it (a start the layer gives only steers the
screen's tracer): one float64 array of shape (n, 7) per branch, its rows
x, y, z, u1, v1, u2, v2 in order along the branch (the point in space, then
its parameters on the layer's first and second surface).

scene   a path, the scene's TOML text or a dict, as for render.
layer   which intersection layer, counted from 0 among them.

Raises what render raises for the scene, and ValueError where there is no
such layer. Searches run at once from several threads; the GIL is released
meanwhile.)");
}

}  // namespace surfkit_python
