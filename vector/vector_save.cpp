// vector_save.cpp: a scene's vector figure, in memory or in a file.
#include <surfkit/vector/vector_figure.h>

#include <algorithm>
#include <cctype>

#include <surfkit/figure/figure.h>

namespace surfkit {

// Rendering picks nothing from the path: saving first turns its extension into a format, then
// renders the scene to a model and the model to bytes in memory. A failed step returns its Status
// at once, so save_figure_bytes sees only a finished figure.
bool vector_format_of_path(const std::string& path, VectorFormat& format) {
  // For a shorter name the unsigned size() - 4 would wrap and substr would throw; a bare ".svg"
  // just passes.
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".svg") format = VectorFormat::svg;
  else if (ext == ".pdf") format = VectorFormat::pdf;
  else return false;
  return true;
}

Status render_vector_figure(const Scene& scene, const FigureView& view, VectorFormat format,
                            std::vector<unsigned char>& bytes) {
  // Tested before the model is built, so a build without cairo skips that work.
  if (!vector_figures_available())
    return Status::failure("SVG and PDF figures need cairo, which this build of surfkit lacks");
  FigureModel model;
  if (Status s = build_figure_model(scene, view, model); !s) return s;
  return write_vector_figure(model, format, scene.figure.vector_detail, bytes);
}

Status save_vector_figure(const Scene& scene, const FigureView& view, const std::string& path) {
  VectorFormat format;
  if (!vector_format_of_path(path, format))
    return Status::failure("save_vector_figure: " + path + ": the name must end in .svg or .pdf");
  std::vector<unsigned char> bytes;
  if (Status s = render_vector_figure(scene, view, format, bytes); !s) return s;
  return save_figure_bytes(bytes, path);
}

}  // namespace surfkit
