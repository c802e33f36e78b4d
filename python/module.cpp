// module.cpp: the extension module surfkit: exact surface pictures from Python.
#include "python/module.h"

// Assembles the Python module: each add function registers its part on the same m. The name given
// here must equal the one Python imports.
PYBIND11_MODULE(surfkit, m) {
  m.doc() =
      "surfkit: parametric surfaces in central perspective on a 640 x 480 screen of\n"
      "16 colours, hidden surfaces and intersection curves drawn exactly.\n\n"
      "render(scene) draws a scene file, its TOML text or a dict of the same\n"
      "structure and returns an Image of colour numbers; to_rgb, palette and\n"
      "save_png turn it into colours and files. intersection(scene) gives the\n"
      "points of every branch of an intersection layer's curve; animate(scene,\n"
      "path) writes a turntable as a GIF, MP4 or WebP.";
  m.attr("__version__") = SURFKIT_VERSION;
  // Creates the Image and FigureImage types that new_screen_image and new_figure_image use, so it
  // has to run before any picture is made.
  surfkit_python::add_image_functions(m);
  surfkit_python::add_render_function(m);
  surfkit_python::add_intersection_function(m);
  surfkit_python::add_save_figure_function(m);
  surfkit_python::add_animate_function(m);
  surfkit_python::add_viewer_class(m);
}
