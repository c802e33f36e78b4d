// module.h: private to python/: the pieces the extension module is assembled from.
#ifndef SURFKIT_PYTHON_MODULE_H
#define SURFKIT_PYTHON_MODULE_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <mutex>

#include <surfkit/scene/scene.h>

namespace surfkit_python {

// The toolkit's screen, view state and file writers are process-wide and unguarded:
// every call that uses them holds this lock, taken after the GIL is released.
std::mutex& toolkit_lock();

// Image (the ndarray subclass), palette, to_rgb and save_png.
void add_image_functions(pybind11::module_& m);

// A surfkit.Image of the screen's shape (frame_height rows, frame_width columns), zeroed.
pybind11::object new_screen_image();

// A surfkit.FigureImage of height x width x 3 sRGB bytes, zeroed.
pybind11::object new_figure_image(int width, int height);

// render.
void add_render_function(pybind11::module_& m);

// The scene argument of render, intersection and Viewer (a path, the TOML text or a dict)
// read and compiled; raises what render raises, function naming the caller.
surfkit::Scene load_scene_argument(const pybind11::object& scene, const char* function);

void add_intersection_function(pybind11::module_& m);

// save_figure: a figure scene as PNG, SVG or PDF.
void add_save_figure_function(pybind11::module_& m);

// animate and the Animation it returns.
void add_animate_function(pybind11::module_& m);

// Viewer: a scene served as a web page, shown inline in Jupyter.
void add_viewer_class(pybind11::module_& m);

}  // namespace surfkit_python

#endif
