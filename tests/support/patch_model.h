// patch_model.h: an independent model of the shaded renderers' patch records:
// the grid, the corners, the projection, the untwisting, the depth and the shade
// written out again from the view state's fields, and the records' bytes taken
// from the x87 layout in memory (which is the file's layout).
#ifndef SURFKIT_TESTS_PATCH_MODEL_H
#define SURFKIT_TESTS_PATCH_MODEL_H

#include <array>
#include <string>
#include <vector>

#include <surfkit/view/real.h>

namespace surfkit_test::model {

using surfkit::Real;
using surfkit::SurfaceFn;
using RecordBytes = std::array<unsigned char, 38>;

struct Pixel {
  int x, y;
};

// The screen pixel of a world point under view_state's camera.
Pixel model_screen(Real x, Real y, Real z);

struct ModelSurface {
  SurfaceFn f[3];
  Real u_min, u_max, v_min, v_max;
  int id;
};

// Every record a renderer should write for one surface, in generation order.
void model_patches(const ModelSurface& m, std::vector<RecordBytes>& out);

// The whole records of a patch file, and a Real decoded from its 10 bytes.
std::vector<RecordBytes> file_records(const std::string& path);
Real get_real(const unsigned char* in);

}  // namespace surfkit_test::model

#endif
