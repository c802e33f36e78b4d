// vector_none.cpp: SVG and PDF in a build without cairo: every call fails with its reason.
#include <surfkit/vector/vector_figure.h>

namespace surfkit {

bool vector_figures_available() { return false; }

Status write_vector_figure(const FigureModel&, VectorFormat, double, std::vector<unsigned char>& bytes,
                           VectorCounts*) {
  bytes.clear();
  return Status::failure("SVG and PDF figures need cairo, which this build of surfkit lacks");
}

}  // namespace surfkit
