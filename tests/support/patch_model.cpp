// patch_model.cpp: the independent model of the renderers' patch records.
#include "support/patch_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "support/fixtures.h"
#include <surfkit/view/view_state.h>

namespace surfkit_test::model {

using surfkit::ViewState;
using surfkit::Vec3;
using surfkit::view_state;
using surfkit::Word;

// Works out the patch records a renderer is expected to write, as bytes a test can compare with
// the file. model_patches walks the u, v grid, projects each cell's four corners, untwists them,
// and packs 38 bytes: mean eye distance at 0, corner words at 10, shade at 26, surface id at 36.
// file_records cuts a patch file into the same pieces. Camera and step counts come from the global
// view_state, which must hold what the renderer used.
Real get_real(const unsigned char* in) {
  unsigned char raw[sizeof(Real)] = {};
  std::memcpy(raw, in, 10);
  Real value;
  std::memcpy(&value, raw, sizeof value);
  return value;
}

namespace {

void put_real(unsigned char* out, Real value) {
  unsigned char raw[sizeof(Real)] = {};
  std::memcpy(raw, &value, sizeof value);
  // The x87 value fills 10 bytes; the rest of a Real's storage is padding and stays out of the
  // record.
  std::memcpy(out, raw, 10);
}
void put_word(unsigned char* out, int value) {
  out[0] = static_cast<unsigned char>(value & 0xFF);
  out[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// The argument is rounded to double first, so the root has double precision even though Real is
// wider.
Real dsqrt(Real x) { return static_cast<Real>(std::sqrt(static_cast<double>(x))); }

// Drops the fraction toward zero, then keeps the low 16 bits: 70000.2 becomes 70000, then 4464.
Word trunc_word(Real v) { return static_cast<Word>(static_cast<std::uint16_t>(static_cast<std::int64_t>(v))); }

}  // namespace

// The projection and screen mapping, written out again from the camera's fields.
Pixel model_screen(Real x, Real y, Real z) {
  const ViewState& s = view_state;
  const Vec3 &n = s.view_normal, &e = s.eye_point, &p = s.plane_point;
  // r compares the point's signed distance from the view plane with the eye's, and t is where the
  // ray from the eye through the point meets that plane. A point on the plane has r = 0, t = 1 and
  // stays put; one halfway to the eye has r = 0.5, t = 2.
  const Real r = (n.x * x + n.y * y + n.z * z + s.plane_offset) / (n.x * e.x + n.y * e.y + n.z * e.z + s.plane_offset);
  const Real t = 1 / (1 - r);
  const Real qx = (x - e.x) * t + e.x, qy = (y - e.y) * t + e.y, qz = (z - e.z) * t + e.z;
  const Real px = (qx - p.x) * s.right_axis.x + (qy - p.y) * s.right_axis.y + (qz - p.z) * s.right_axis.z;
  const Real py = (qx - p.x) * s.up_axis.x + (qy - p.y) * s.up_axis.y + (qz - p.z) * s.up_axis.z;
  return {trunc_word(px * s.scale + s.screen_cx), trunc_word(s.screen_cy - py * s.scale)};
}

bool model_cross(long px, long py, long qx, long qy, long rx, long ry, long sx, long sy) {
  // Solves for where the lines p-q and r-s meet by Cramer's rule; a zero determinant means they
  // are parallel. The strict bounds below leave out segments that merely touch at an end.
  const long den = (qx - px) * (ry - sy) - (rx - sx) * (qy - py);
  if (den == 0) return false;
  const Real s = Real((rx - px) * (ry - sy) - (rx - sx) * (ry - py)) / Real(den);
  const Real t = Real((qx - px) * (ry - py) - (rx - px) * (qy - py)) / Real(den);
  return s > 0 && s < 1 && t > 0 && t < 1;
}

void model_untwist(Pixel (&c)[4]) {
  // Corners arrive row by row, so joining them 0-1-2-3 can give a bow tie. For (10,10), (0,10),
  // (10,0), (0,0) the segments 0-3 and 2-1 cross, and swapping 0 with 1 gives a proper square
  // outline.
  if (model_cross(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y))
    std::swap(c[0], c[3]);
  else if (model_cross(c[0].x, c[0].y, c[3].x, c[3].y, c[2].x, c[2].y, c[1].x, c[1].y))
    std::swap(c[0], c[1]);
}

// Every record the renderer should write for one surface, in generation order.
void model_patches(const ModelSurface& m, std::vector<RecordBytes>& out) {
  const ViewState& s = view_state;
  const Real du = (m.u_max - m.u_min) / s.steps_u, dv = (m.v_max - m.v_min) / s.steps_v;
  const Real hu = (m.u_max - m.u_min) / (2 * s.steps_u), hv = (m.v_max - m.v_min) / (2 * s.steps_v);
  const Real ex = s.view_dir.x * s.eye_distance, ey = s.view_dir.y * s.eye_distance,
             ez = s.view_dir.z * s.eye_distance;
  // The half step of slack keeps the last cell despite rounding in the repeated addition. From 0
  // to 1 in 4 steps, u takes 0.25, 0.5, 0.75 and 1; 1.25 is past 1.125 and stops.
  for (Real u = m.u_min + du; u <= m.u_max + hu; u += du) {
    for (Real v = m.v_min + dv; v <= m.v_max + hv; v += dv) {
      const Real us[4] = {u, u - du, u, u - du}, vs[4] = {v, v, v - dv, v - dv};
      Pixel c[4];
      Real dsum = 0;
      for (int i = 0; i < 4; ++i) {
        const Real x = m.f[0](us[i], vs[i]), y = m.f[1](us[i], vs[i]), z = m.f[2](us[i], vs[i]);
        c[i] = model_screen(x, y, z);
        const Real d = dsqrt((x - ex) * (x - ex) + (y - ey) * (y - ey) + (z - ez) * (z - ez));
        dsum = i == 0 ? d : dsum + d;
      }
      model_untwist(c);
      const Real h = Real(1e-6), cu = u - hu, cv = v - hv;
      Real d[2][3];
      // Central differences at the cell's centre give the u and v tangents. Their cross product,
      // in this order, is the normal; exchanging them would flip the sign of the shade.
      for (int k = 0; k < 3; ++k) d[0][k] = (m.f[k](cu + h, cv) - m.f[k](cu - h, cv)) / (2 * h);
      for (int k = 0; k < 3; ++k) d[1][k] = (m.f[k](cu, cv + h) - m.f[k](cu, cv - h)) / (2 * h);
      const Real nx = d[0][1] * d[1][2] - d[0][2] * d[1][1];
      const Real ny = d[0][2] * d[1][0] - d[0][0] * d[1][2];
      const Real nz = d[0][0] * d[1][1] - d[0][1] * d[1][0];
      const Real shade = (nx * s.view_dir.x + ny * s.view_dir.y + nz * s.view_dir.z) / dsqrt(nx * nx + ny * ny + nz * nz);
      RecordBytes r{};
      put_real(&r[0], dsum / 4);
      for (int i = 0; i < 4; ++i) {
        put_word(&r[10 + 4 * i], c[i].x);
        put_word(&r[12 + 4 * i], c[i].y);
      }
      put_real(&r[26], shade);
      put_word(&r[36], m.id);
      out.push_back(r);
    }
  }
}

std::vector<RecordBytes> file_records(const std::string& path) {
  const std::vector<unsigned char> bytes = read_file(path);
  // Integer division drops an incomplete tail: 100 bytes give 2 records.
  std::vector<RecordBytes> records(bytes.size() / 38);
  for (std::size_t k = 0; k < records.size(); ++k) std::memcpy(records[k].data(), &bytes[38 * k], 38);
  return records;
}

}  // namespace surfkit_test::model
