// scene_source.h: private to python/: the scene argument of render and animate.
#ifndef SURFKIT_PYTHON_SCENE_SOURCE_H
#define SURFKIT_PYTHON_SCENE_SOURCE_H

#include <pybind11/pybind11.h>

#include <string>

#include <surfkit/scene/scene_toml.h>

namespace surfkit_python {

// The scene argument, read while the GIL is held.
struct SceneSource {
  enum { file, text, dict } kind = file;
  std::string path;   // file: the path as given, the name of its messages
  std::string body;   // file: its bytes; text: the text
  toml::table table;  // dict
};

// A path (str or os.PathLike), TOML text (a str holding a newline) or a dict;
// raises TypeError, ValueError or OSError as render documents, its messages
// beginning with function.
SceneSource read_source(const pybind11::object& scene, const char* function);

}  // namespace surfkit_python

#endif
