// reference_demo: a second, deliberately plain rendering of the twosurf demo
// scene and of the two toolkit examples, written without the surfkit library.
// No caches, no threads, no clipping: every step is the literal algorithm, so
// that the optimised programs can be compared with it byte for byte.
//   reference_demo          REF.DAT, REF.IMG (layouts of 2SUP1.DAT, 2SUP1.IMG)
//   reference_demo shaded   SHADED-REF.DAT, SHADED-REF.IMG
//   reference_demo torus    TORUS-REF.DAT, TORUS-REF.CFG, TORUS-REF.IMG, TORUSW-REF.IMG
// Only the 8x8 glyph table of outtextxy is taken from the toolkit (it is data).
//
// Arithmetic rules shared with the toolkit: Real is the 80-bit x87 long
// double; sqrt, sin, cos and fabs round their argument to double and widen the
// result; decimal constants are double literals held as Real; every sum is
// evaluated left to right in x, y, z order.

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <surfkit/platform/font8x8.h>

namespace {

using Real = long double;
// put_real and get_real copy the first 10 bytes of a Real, so with an 8-byte long double they
// would run past its end.
static_assert(sizeof(Real) >= 10, "Real must be the x87 extended type");

// ---------------------------------------------------------------------------
// Arithmetic helpers

Real real_sqrt(Real x) { return Real(::sqrt(double(x))); }
// The global functions take and return double. The long double overloads in std would compute in
// extended precision and change the last bits of the results.
Real real_sin(Real x) { return Real(::sin(double(x))); }
Real real_cos(Real x) { return Real(::cos(double(x))); }
Real real_abs(Real x) { return Real(::fabs(double(x))); }

// Truncation toward zero to a 64-bit integer, then its low 16 bits as a
// signed word; NaN, infinities and values beyond 64 bits give 0.
int16_t to_word(Real r) {
  // A NaN fails both comparisons, so the negated test catches it as well. The upper bound is
  // strict because 2^63 does not fit in int64_t while -2^63 does; casting a value outside the
  // range would be undefined.
  if (!(r >= Real(-0x1p63) && r < Real(0x1p63))) return 0;
  const int64_t wide = static_cast<int64_t>(r);
  // Going through unsigned types keeps exactly the low 16 bits: 40000 becomes -25536 and 65536
  // becomes 0.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(wide)));
}

// ---------------------------------------------------------------------------
// In-memory 640x480 screen of 16 colours

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
uint8_t screen[kScreenHeight][kScreenWidth];  // colour index per pixel, 0..15
// Used by line, plot_point and outtextxy. Drawing functions that call setcolor leave their colour
// behind, so the order of drawing calls decides the colour of whatever does not set its own;
// draw_axes is the one that restores it.
int current_color = 15;

// The largest column, not the width: 639. The scenes derive their centres from this value by
// integer division.
int getmaxx() { return kScreenWidth - 1; }
int getmaxy() { return kScreenHeight - 1; }
void setcolor(int color) { current_color = color; }
int getcolor() { return current_color; }

// Clipping happens here, pixel by pixel, so lines and fills may run off the screen freely. The
// mask keeps the colour in 0..15.
void putpixel(int x, int y, int color) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  screen[y][x] = static_cast<uint8_t>(color & 15);
}

int getpixel(int x, int y) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return screen[y][x];
}

// All-octant Bresenham, stepped from the first end point to the second.
void line(int x1, int y1, int x2, int y2) {
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const int sx = x2 < x1 ? -1 : 1;
  const int sy = y2 < y1 ? -1 : 1;
  // The rounding depends on direction. From (0,0) to (2,1) the middle pixel is (1,0), while from
  // (2,1) to (0,0) it is (1,1). Callers must therefore keep the order of their end points, or
  // images stop matching byte for byte.
  int err = dx - dy;
  int x = x1;
  int y = y1;
  for (;;) {
    putpixel(x, y, current_color);
    if (x == x2 && y == y2) break;
    // Both tests below use this one value, taken before err changes, so a single pass can move in
    // x and y together and make a diagonal step.
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

// ---------------------------------------------------------------------------
// View state and camera

struct ViewState {
  // The fields down to screen_cy are inputs with their defaults. view_dir may have any length
  // other than zero until setup_camera scales it to length 1.
  Real eye_distance = 10000;
  Real plane_distance = 2000;
  Real scale = 20;
  Real steps_u = 40;
  Real steps_v = 40;
  Real sample_step = Real(0.02);
  Real view_dir[3] = {3, 1, Real(0.5)};
  Real screen_cx = 0;
  Real screen_cy = 0;
  // From here on the fields are derived by setup_camera. They are zero until it has run, and
  // projection divides by an expression built from them.
  Real view_normal[3] = {0, 0, 0};
  Real eye_point[3] = {0, 0, 0};
  Real plane_point[3] = {0, 0, 0};
  Real plane_offset = 0;
  Real up_axis[3] = {0, 0, 0};
  Real right_axis[3] = {0, 0, 0};
};

// The one view shared by projection, rendering, wire meshes and the settings file. Changing scale,
// centre or step counts needs no new camera setup; changing view_dir or the two distances does.
ViewState view;

// Picture-plane image of the probe point plane_point + T * axis, relative to
// plane_point and made unit.
void probe_axis_image(int axis, Real out[3]) {
  const Real T = Real(10.0f);
  const Real* n = view.view_normal;
  const Real* E = view.eye_point;
  const Real* P = view.plane_point;
  // D is the plane function n.X + plane_offset at the eye. It is zero at plane_point, so at the
  // probe point it equals T * n[axis].
  const Real D = ((n[0] * E[0] + n[1] * E[1]) + n[2] * E[2]) + view.plane_offset;
  // On the line E + t * (X - E) the plane function is D + t * (T * n[axis] - D), which vanishes at
  // t = 1 / (1 - T * n[axis] / D). That is where the line of sight crosses the picture plane.
  const Real t = Real(1) / (Real(1) - (T * n[axis]) / D);
  Real w[3];
  for (int i = 0; i < 3; ++i) {
    Real base = P[i] - E[i];
    // T is added after the subtraction, not to P[i] first; the other order could round differently
    // and change the last bits of the axes.
    if (i == axis) base = base + T;
    w[i] = (base * t + E[i]) - P[i];
  }
  // The length would be zero if the probed axis ran along the view normal, since its image is then
  // plane_point itself. setup_camera picks its axes so that this does not occur.
  const Real length = real_sqrt((w[0] * w[0] + w[1] * w[1]) + w[2] * w[2]);
  for (int i = 0; i < 3; ++i) out[i] = w[i] / length;
}

// Turns view_dir and the two distances into the eye, the picture plane and the two screen axes. It
// must run after view_dir is set and before anything is projected. view_dir is overwritten by its
// unit vector, so a second call would take that vector as its normal.
void setup_camera() {
  Real* d = view.view_dir;
  const Real L = real_sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
  // Copied before the scaling below, so view_normal keeps the length that was given: for (2, 1, 1)
  // the normal stays (2, 1, 1) while view_dir is divided by the square root of 6.
  for (int i = 0; i < 3; ++i) view.view_normal[i] = d[i];
  for (int i = 0; i < 3; ++i) d[i] = d[i] / L;
  for (int i = 0; i < 3; ++i) {
    view.eye_point[i] = d[i] * view.eye_distance;
    view.plane_point[i] = d[i] * view.plane_distance;
  }
  const Real* n = view.view_normal;
  const Real* P = view.plane_point;
  // Chosen so that n.P + plane_offset is zero, which puts plane_point on the picture plane.
  view.plane_offset = (-(n[0] * P[0]) - n[1] * P[1]) - n[2] * P[2];
  // The branches choose two coordinate axes that are not parallel to the view direction. z is the
  // up axis unless the view runs straight along z, where x takes its place.
  if (d[0] != 0) {
    probe_axis_image(2, view.up_axis);
    probe_axis_image(1, view.right_axis);
  } else if (d[1] != 0) {
    probe_axis_image(2, view.up_axis);
    probe_axis_image(0, view.right_axis);
  } else if (d[2] != 0) {
    probe_axis_image(0, view.up_axis);
    probe_axis_image(1, view.right_axis);
  }
  Real* U = view.up_axis;
  Real* R = view.right_axis;
  // The perspective images of two axes need not meet at a right angle. U has length 1, so taking g
  // * U away from R leaves R perpendicular to U; R is not scaled to length 1 again afterwards.
  const Real g = (U[0] * R[0] + U[1] * R[1]) + U[2] * R[2];
  for (int i = 0; i < 3; ++i) R[i] = R[i] - g * U[i];
}

// ---------------------------------------------------------------------------
// Projection

void project_point(Real x, Real y, Real z, Real& px, Real& py) {
  const Real* n = view.view_normal;
  const Real* E = view.eye_point;
  const Real* P = view.plane_point;
  const Real* R = view.right_axis;
  const Real* U = view.up_axis;
  const Real c = view.plane_offset;
  // r is the plane function at the point divided by its value at the eye. A point on the picture
  // plane has r = 0, hence t = 1, and projects to itself. At r = 1 the division by zero leads to
  // infinities or NaN, which to_word turns into 0.
  const Real r = (((n[0] * x + n[1] * y) + n[2] * z) + c) / (((n[0] * E[0] + n[1] * E[1]) + n[2] * E[2]) + c);
  const Real t = Real(1) / (Real(1) - r);
  const Real X[3] = {x, y, z};
  Real Y[3];
  for (int i = 0; i < 3; ++i) Y[i] = (X[i] - E[i]) * t + E[i];
  // Coordinates in the picture plane, measured from plane_point along the right and up axes.
  px = ((Y[0] - P[0]) * R[0] + (Y[1] - P[1]) * R[1]) + (Y[2] - P[2]) * R[2];
  py = ((Y[0] - P[0]) * U[0] + (Y[1] - P[1]) * U[1]) + (Y[2] - P[2]) * U[2];
}

// Screen rows grow downward, so py is subtracted. Conversion truncates toward zero: with scale 45
// and centre 320, px = 1.5 gives 387.5 and so column 387. Results beyond a word wrap round as
// described at to_word.
void to_screen(Real px, Real py, int16_t& sx, int16_t& sy) {
  sx = to_word(px * view.scale + view.screen_cx);
  sy = to_word(view.screen_cy - py * view.scale);
}

// Draws in the current colour and leaves it unchanged.
void plot_point(Real x, Real y, Real z) {
  const int color = getcolor();
  Real px, py;
  project_point(x, y, z, px, py);
  int16_t sx, sy;
  to_screen(px, py, sx, sy);
  putpixel(sx, sy, color);
}

// Sets the current colour and does not restore it.
void draw_segment(Real x1, Real y1, Real z1, Real x2, Real y2, Real z2, int16_t color) {
  setcolor(color);
  Real px, py;
  int16_t ax, ay, bx, by;
  project_point(x1, y1, z1, px, py);
  to_screen(px, py, ax, ay);
  project_point(x2, y2, z2, px, py);
  to_screen(px, py, bx, by);
  line(ax, ay, bx, by);
}

// ---------------------------------------------------------------------------
// The demo surfaces

using SurfaceFn = Real (*)(Real u, Real v);

// The radius 3 is a single-precision constant multiplied in after the cosine.
Real cylinder_x(Real u, Real) { return Real(3.0f) * real_cos(u); }
Real cylinder_y(Real u, Real) { return Real(3.0f) * real_sin(u); }
Real cylinder_z(Real, Real v) { return v; }
// v is a signed distance from the z axis, and u is both the angle and the height. Over u from -7
// to 7 the surface makes a little more than two turns.
Real helicoid_x(Real u, Real v) { return v * real_cos(u); }
Real helicoid_y(Real u, Real v) { return v * real_sin(u); }
Real helicoid_z(Real u, Real) { return u; }

// ---------------------------------------------------------------------------
// File names and the codec

// Base name cut at its first '.', then the extension appended (80-byte buffer).
void derive_file_name(const char* name, const char* extension, char out[80]) {
  size_t n = 0;
  // At most 75 characters are copied, which leaves room for a four-character extension such as
  // .DAT and the final zero: 75 + 4 + 1 = 80. The name TORUS-REF.X with .CFG becomes
  // TORUS-REF.CFG.
  while (name[n] != '\0' && name[n] != '.' && n < 75) {
    out[n] = name[n];
    ++n;
  }
  out[n] = '\0';
  std::strcat(out, extension);
}

// Copies the 10 value bytes and not the padding of a long double, whose contents are unspecified
// and would make files differ from run to run.
void put_real(unsigned char* at, Real r) { std::memcpy(at, &r, 10); }
Real get_real(const unsigned char* at) {
  Real r = 0;
  std::memcpy(&r, at, 10);
  return r;
}
// The byte order is fixed here, low byte first, whatever the machine uses.
void put_word(unsigned char* at, int16_t w) {
  const uint16_t u = static_cast<uint16_t>(w);
  at[0] = static_cast<unsigned char>(u & 0xFF);
  at[1] = static_cast<unsigned char>(u >> 8);
}
int16_t get_word(const unsigned char* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

// ---------------------------------------------------------------------------
// Patch file and its on-disk quicksort

// Record layout, 38 bytes: depth (Real) @0, x0 y0 x1 y1 x2 y2 x3 y3 (words)
// @10..25, shade (Real) @26, surface_id (word) @36.
constexpr int kRecordSize = 38;

// The in-memory form of a record. Its padding makes it larger than the 38 bytes on disk, so it
// goes through encode_patch and decode_patch and is not written directly.
struct PatchRecord {
  Real depth;
  int16_t x0, y0, x1, y1, x2, y2, x3, y3;
  Real shade;
  int16_t surface_id;
};

// The offsets must stay in step with decode_patch and with read_patch_key, which relies on depth
// being the first field.
void encode_patch(const PatchRecord& r, unsigned char b[kRecordSize]) {
  put_real(b + 0, r.depth);
  put_word(b + 10, r.x0);
  put_word(b + 12, r.y0);
  put_word(b + 14, r.x1);
  put_word(b + 16, r.y1);
  put_word(b + 18, r.x2);
  put_word(b + 20, r.y2);
  put_word(b + 22, r.x3);
  put_word(b + 24, r.y3);
  put_real(b + 26, r.shade);
  put_word(b + 36, r.surface_id);
}

void decode_patch(const unsigned char b[kRecordSize], PatchRecord& r) {
  r.depth = get_real(b + 0);
  r.x0 = get_word(b + 10);
  r.y0 = get_word(b + 12);
  r.x1 = get_word(b + 14);
  r.y1 = get_word(b + 16);
  r.x2 = get_word(b + 18);
  r.y2 = get_word(b + 20);
  r.x3 = get_word(b + 22);
  r.y3 = get_word(b + 24);
  r.shade = get_real(b + 26);
  r.surface_id = get_word(b + 36);
}

Real patch_depth(Real x0, Real y0, Real z0, Real x1, Real y1, Real z1,
                 Real x2, Real y2, Real z2, Real x3, Real y3, Real z3) {
  // The eye position is the unit view direction times the eye distance, the same product that
  // setup_camera stores in eye_point.
  const Real ex = view.view_dir[0] * view.eye_distance;
  const Real ey = view.view_dir[1] * view.eye_distance;
  const Real ez = view.view_dir[2] * view.eye_distance;
  auto distance = [&](Real x, Real y, Real z) {
    return real_sqrt(((x - ex) * (x - ex) + (y - ey) * (y - ey)) + (z - ez) * (z - ez));
  };
  const Real d0 = distance(x0, y0, z0);
  const Real d1 = distance(x1, y1, z1);
  const Real d2 = distance(x2, y2, z2);
  const Real d3 = distance(x3, y3, z3);
  // The sort key is the mean distance from the eye to the four corners. The sum keeps a fixed
  // order because another order could round differently and reorder patches of almost equal depth.
  return (((d0 + d1) + d2) + d3) / Real(4);
}

// On a failed read area keeps its old contents, which is why callers clear it first.
void read_patch(FILE* file, int32_t k, unsigned char area[kRecordSize]) {
  std::fseek(file, static_cast<long>(k) * kRecordSize, SEEK_SET);
  unsigned char b[kRecordSize];
  if (std::fread(b, kRecordSize, 1, file) == 1) std::memcpy(area, b, kRecordSize);
}

void write_patch(FILE* file, int32_t k, const unsigned char area[kRecordSize]) {
  // Sorting reads and writes the same stream. Besides finding the record, the seek is what C
  // requires between a read and a following write.
  std::fseek(file, static_cast<long>(k) * kRecordSize, SEEK_SET);
  std::fwrite(area, kRecordSize, 1, file);
}

// The count comes from the size on disk, so records still in a stream buffer are not included; the
// renderers close the file before sorting. A missing file, or one that is not regular, gives 0,
// and a partial record at the end is dropped: 100 bytes hold 2 records.
int32_t patch_count(const char* file_name) {
  struct stat info;
  if (stat(file_name, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<int32_t>(info.st_size / kRecordSize);
}

Real read_patch_key(FILE* file, int32_t k) {
  std::fseek(file, static_cast<long>(k) * kRecordSize, SEEK_SET);
  unsigned char b[kRecordSize];
  // A negative or too large index gives the key 0. This happens for an empty file, where the sort
  // is called with hi = -1.
  if (k < 0 || std::fread(b, kRecordSize, 1, file) != 1) return 0;
  return get_real(b);
}

// Both records are read before either is written, so no contents are lost; with i equal to j the
// record is rewritten unchanged.
void swap_patches(FILE* file, int32_t i, int32_t j) {
  unsigned char a[kRecordSize] = {};
  unsigned char b[kRecordSize] = {};
  read_patch(file, i, a);
  read_patch(file, j, b);
  write_patch(file, j, a);
  write_patch(file, i, b);
}

// Sorts records lo to hi, both included, into rising depth. Equal keys are exchanged too, so their
// final order follows from the exact sequence of steps here. That order decides which of two
// equally deep patches is painted last, so a different sorting method could change the picture.
void quicksort_patches(FILE* file, int32_t lo, int32_t hi) {
  int32_t i = lo;
  int32_t j = hi;
  // The key is held by value, since the swaps below may move the record it came from.
  const Real pivot = read_patch_key(file, (lo + hi) / 2);
  do {
    while (read_patch_key(file, i) < pivot && i < hi) ++i;
    while (read_patch_key(file, j) > pivot && j > lo) --j;
    // The case i == j must enter too: both scans can stop on the pivot record, and without the two
    // steps below the loop would not end.
    if (i <= j) {
      swap_patches(file, i, j);
      ++i;
      --j;
    }
  } while (!(i > j));
  // The two parts no longer overlap, because i has passed j. For an empty file, lo = 0 and hi =
  // -1, neither call is made.
  if (lo < j) quicksort_patches(file, lo, j);
  if (i < hi) quicksort_patches(file, i, hi);
}

void sort_patch_file(FILE* file, const char* file_name) {
  quicksort_patches(file, 0, patch_count(file_name) - 1);
}

// ---------------------------------------------------------------------------
// Normals and shading

int16_t surface_normal(Real* nx, Real* ny, Real* nz, SurfaceFn x_fn, SurfaceFn y_fn, SurfaceFn z_fn,
                       Real u, Real v) {
  // One step serves two purposes: the offset of the central differences, and the length below
  // which the normal counts as degenerate.
  const Real h = Real(1e-6);
  const Real xup = x_fn(u + h, v), xum = x_fn(u - h, v);
  const Real yup = y_fn(u + h, v), yum = y_fn(u - h, v);
  const Real zup = z_fn(u + h, v), zum = z_fn(u - h, v);
  const Real xvp = x_fn(u, v + h), xvm = x_fn(u, v - h);
  const Real yvp = y_fn(u, v + h), yvm = y_fn(u, v - h);
  const Real zvp = z_fn(u, v + h), zvm = z_fn(u, v - h);
  const Real divisor = Real(2.0) * h;
  // Slopes of the surface along u and v. Their cross product, formed next, is perpendicular to
  // both, and its sign depends on the order u before v.
  const Real xu = (xup - xum) / divisor, yu = (yup - yum) / divisor, zu = (zup - zum) / divisor;
  const Real xv = (xvp - xvm) / divisor, yv = (yvp - yvm) / divisor, zv = (zvp - zvm) / divisor;
  *nx = yu * zv - zu * yv;
  *ny = zu * xv - xu * zv;
  *nz = xu * yv - yu * xv;
  const Real L = real_sqrt((*nx * *nx + *ny * *ny) + *nz * *nz);
  // The components are written even when the result is 0. The patch writer does not test this
  // result: shade_of turns a zero-length normal into the shade 0.
  return L >= h ? 1 : 0;
}

// Cosine between the normal and view_dir; 0 when it is not a finite number.
Real shade_of(Real nx, Real ny, Real nz) {
  // view_dir already has length 1, so dividing by the length of the normal is enough to get the
  // cosine. A zero normal gives 0 / 0, which the last line replaces by 0.
  const Real* d = view.view_dir;
  const Real s = ((nx * d[0] + ny * d[1]) + nz * d[2]) / real_sqrt((nx * nx + ny * ny) + nz * nz);
  return std::isfinite(s) ? s : Real(0);
}

// Maps -1..1 onto 0..15 and truncates: -1 gives 0, 0 gives 7.5 and so 7, and 1 gives 15.
int16_t shade_level_of(Real shade) { return to_word(((Real(1) + shade) * Real(15.0)) / Real(2.0)); }

// ---------------------------------------------------------------------------
// Patch fill

constexpr int kPointCapacity = 3000;
// One outline pixel. The shared buffer below holds a single triangle at a time: outline_triangle
// empties and refills it, and fill_triangle reads it, so the two must be called as a pair.
struct ScreenPoint {
  int16_t x, y;
};
ScreenPoint point_buffer[kPointCapacity];
int16_t point_count = 0;

// Solves P + s * (Q - P) = R + t * (S - R) for s and t by determinants. Parallel segments have den
// = 0 and count as not crossing, and the strict limits leave out segments that merely touch at an
// end. For (0,0)-(2,2) and (0,2)-(2,0), den is 8 and s and t are both 0.5.
int segments_cross(int32_t px, int32_t py, int32_t qx, int32_t qy, int32_t rx, int32_t ry, int32_t sx,
                   int32_t sy) {
  const int32_t den = (qx - px) * (ry - sy) - (rx - sx) * (qy - py);
  if (den == 0) return 0;
  const Real s = Real((rx - px) * (ry - sy) - (rx - sx) * (ry - py)) / Real(den);
  const Real t = Real((qx - px) * (ry - py) - (rx - px) * (qy - py)) / Real(den);
  return (s > 0 && s < 1 && t > 0 && t < 1) ? 1 : 0;
}

// Reorders the corners so that 0-1-2-3 runs round the patch. They arrive row by row, which makes
// sides 1-2 and 3-0 cross in an ordinary patch; the second test finds that and exchanges corners 0
// and 1. The first test handles sides 0-1 and 2-3 crossing. At most one exchange is made, and the
// result tells which.
int untwist_quad(int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& x3,
                 int16_t& y3) {
  if (segments_cross(x0, y0, x1, y1, x2, y2, x3, y3)) {
    int16_t t = x0; x0 = x3; x3 = t;
    t = y0; y0 = y3; y3 = t;
    return 14;
  }
  if (segments_cross(x0, y0, x3, y3, x2, y2, x1, y1)) {
    int16_t t = x0; x0 = x1; x1 = t;
    t = y0; y0 = y1; y1 = t;
    return 12;
  }
  return 0;
}

void emit_point(int x, int y) {
  // Stops the program instead of writing past the buffer; all three edges of a triangle share the
  // capacity.
  if (point_count >= kPointCapacity) {
    std::fprintf(stderr, "reference_demo: rasterize_edge: triangle outline exceeds %d points\n", kPointCapacity);
    std::exit(2);
  }
  point_buffer[point_count].x = static_cast<int16_t>(x);
  point_buffer[point_count].y = static_cast<int16_t>(y);
  ++point_count;
}

// Integer midpoint line from the end with the smaller x; steep edges swap the
// roles of x and y, falling ones are mirrored back through X or Y.
void rasterize_edge(int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
  int xs, ys, xe, ye;
  if (xa > xb) {
    xs = xb; ys = yb; xe = xa; ye = ya;
  } else {
    xs = xa; ys = ya; xe = xb; ye = yb;
  }
  // The sums are taken before any exchange, because they mirror a falling edge back. From (0,3) to
  // (5,1), Y is 4; the edge is traced with y rising from 1 to 3, and Y - b turns that into 3 down
  // to 1.
  const int X = xs + xe;
  const int Y = ys + ye;
  const bool falling = ys > ye;
  if (falling) {
    const int t = ys; ys = ye; ye = t;
  }
  const bool shallow = (ye - ys) <= (xe - xs);
  // After this exchange a runs along y and b along x, so the loop below always advances a by one
  // pixel. emit puts the roles back.
  if (!shallow) {
    int t = xs; xs = ys; ys = t;
    t = xe; xe = ye; ye = t;
  }
  const int D = xe - xs;
  const int d = ye - ys;
  // The sign of e decides whether b moves along with a. From (0,0) to (4,1), D = 4 and d = 1, so e
  // starts at -2 and the points are (0,0), (1,0), (2,1), (3,1) and (4,1).
  int e = 2 * d - D;
  int a = xs;
  int b = ys;
  auto emit = [&]() {
    if (shallow && !falling) emit_point(a, b);
    else if (shallow && falling) emit_point(a, Y - b);
    else if (!shallow && !falling) emit_point(b, a);
    else emit_point(X - b, a);
  };
  // The first point is emitted before the loop, so an edge of zero length still gives one point
  // and an edge with long side D gives D + 1.
  emit();
  while (a < xe) {
    if (e < 0) {
      e = e + 2 * d;
      a = a + 1;
    } else {
      e = e + 2 * (d - D);
      a = a + 1;
      b = b + 1;
    }
    emit();
  }
}

void outline_triangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Forgets the previous triangle. Corners shared by two edges are stored twice, which does not
  // matter because the fill looks only for the smallest and largest values.
  point_count = 0;
  rasterize_edge(x0, y0, x1, y1);
  rasterize_edge(x1, y1, x2, y2);
  rasterize_edge(x0, y0, x2, y2);
}

void fill_triangle(int16_t ink, int16_t paper, int16_t pattern) {
  // The phase runs on from row to row and starts afresh for each triangle. It is advanced before
  // use, so the first pixel tests bit 1 of the pattern.
  int dither_phase = 0;
  // The limits start inside out, so an empty buffer gives no rows to fill.
  int top = 10000;
  int bottom = -10000;
  for (int k = 0; k < point_count; ++k) {
    if (point_buffer[k].y < top) top = point_buffer[k].y;
    if (point_buffer[k].y > bottom) bottom = point_buffer[k].y;
  }
  const unsigned bits = static_cast<uint16_t>(pattern);
  for (int y = top; y <= bottom; ++y) {
    // A triangle meets each row in one unbroken span, so the leftmost and rightmost outline points
    // of the row are enough to fill it.
    int left = 10000;
    int right = -10000;
    for (int k = 0; k < point_count; ++k) {
      if (point_buffer[k].y != y) continue;
      if (point_buffer[k].x < left) left = point_buffer[k].x;
      if (point_buffer[k].x > right) right = point_buffer[k].x;
    }
    for (int x = left; x <= right; ++x) {
      // Pixels outside the screen advance the phase as well. Cutting the loops at the screen
      // border would shift the pattern of the visible pixels that follow.
      dither_phase = (dither_phase + 1) % 8;
      if ((bits >> dither_phase) & 1u) putpixel(x, y, ink);
      else putpixel(x, y, paper);
    }
  }
}

// Fills the quadrilateral as two triangles that share the diagonal 0-2, so the corners must
// already run round the patch. The edges are drawn last because the fill covers the outline pixels
// too. The current colour is left at edge_color.
void draw_quad_pattern(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                       int16_t y3, int16_t edge_color, int16_t ink, int16_t paper, int16_t pattern) {
  outline_triangle(x0, y0, x1, y1, x2, y2);
  fill_triangle(ink, paper, pattern);
  outline_triangle(x0, y0, x2, y2, x3, y3);
  fill_triangle(ink, paper, pattern);
  setcolor(edge_color);
  line(x0, y0, x1, y1);
  line(x1, y1, x2, y2);
  line(x2, y2, x3, y3);
  line(x3, y3, x0, y0);
}

// Levels at or below 0 return before the table is read, so its first entry is never used, and
// levels from 17 up return 255, which sets all eight bits and draws solid ink.
int16_t shade_pattern(int16_t level) {
  static const int16_t patterns[17] = {1, 17, 5, 3, 73, 21, 7, 85, 153, 99, 51, 27, 15, 213, 109, 219, 231};
  if (level <= 0) return 1;
  if (level >= 17) return 255;
  return patterns[level];
}

void draw_quad_shaded(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                      int16_t y3, int16_t edge_color, int16_t ink, int16_t paper, int16_t shade_level) {
  draw_quad_pattern(x0, y0, x1, y1, x2, y2, x3, y3, edge_color, ink, paper, shade_pattern(shade_level));
}

// ---------------------------------------------------------------------------
// Two-surface renderer

struct SurfaceStyle {
  // The first eight words of a settings file, in the same order. A negative front_pattern is a
  // switch, not a pattern: the renderers then derive each patch's pattern from its shade.
  int16_t front_edge, back_edge, front_ink, front_paper, back_ink, back_paper, front_pattern, back_pattern;
};

// Extent of the evaluated patch corners in space. It must be seeded with one surface point before
// fold can widen it.
struct Box {
  Real x_min, x_max, y_min, y_max, z_min, z_max;
};

// A NaN fails both comparisons and leaves the limits as they were.
void fold(Real value, Real& lo, Real& hi) {
  if (value > hi) hi = value;
  if (value < lo) lo = value;
}

// One surface's patches, columns of rising u, rows of rising v, appended to
// the open patch file.
void write_surface_patches(FILE* file, SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_min, Real u_max,
                           Real v_min, Real v_max, int16_t surface_id, Box& box) {
  const Real du = (u_max - u_min) / view.steps_u;
  const Real dv = (v_max - v_min) / view.steps_v;
  // u is the upper end of a patch, built by repeated addition, so it may miss u_max by a rounding
  // error. The extra half step still admits the last column and no further one: for -7..7 in 50
  // steps the limit is 7.14, which takes the column at 7 and stops before 7.28.
  for (Real u = u_min + du; u <= u_max + (u_max - u_min) / (Real(2.0) * view.steps_u); u = u + du) {
    for (Real v = v_min + dv; v <= v_max + (v_max - v_min) / (Real(2.0) * view.steps_v); v = v + dv) {
      Real wx[4], wy[4], wz[4];
      // Corner order: (u, v), (u - du, v), (u, v - dv), (u - du, v - dv). untwist_quad has to turn
      // this row order into a ring.
      const Real cu[4] = {u, u - du, u, u - du};
      const Real cv[4] = {v, v, v - dv, v - dv};
      for (int k = 0; k < 4; ++k) {
        wx[k] = fx(cu[k], cv[k]);
        wy[k] = fy(cu[k], cv[k]);
        wz[k] = fz(cu[k], cv[k]);
        fold(wx[k], box.x_min, box.x_max);
        fold(wy[k], box.y_min, box.y_max);
        fold(wz[k], box.z_min, box.z_max);
      }
      int16_t sx[4], sy[4];
      for (int k = 0; k < 4; ++k) {
        Real px, py;
        project_point(wx[k], wy[k], wz[k], px, py);
        to_screen(px, py, sx[k], sy[k]);
      }
      // Only the screen corners are reordered. The depth below still sums the world corners in
      // their evaluation order.
      untwist_quad(sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], sx[3], sy[3]);
      PatchRecord record;
      record.depth = patch_depth(wx[0], wy[0], wz[0], wx[1], wy[1], wz[1], wx[2], wy[2], wz[2], wx[3], wy[3],
                                 wz[3]);
      Real nx, ny, nz;
      // The normal is taken half a step back in both directions, at the middle of the patch in
      // parameter space.
      surface_normal(&nx, &ny, &nz, fx, fy, fz, u - (u_max - u_min) / (Real(2.0) * view.steps_u),
                     v - (v_max - v_min) / (Real(2.0) * view.steps_v));
      record.shade = shade_of(nx, ny, nz);
      record.x0 = sx[0]; record.y0 = sy[0];
      record.x1 = sx[1]; record.y1 = sy[1];
      record.x2 = sx[2]; record.y2 = sy[2];
      record.x3 = sx[3]; record.y3 = sy[3];
      record.surface_id = surface_id;
      unsigned char bytes[kRecordSize];
      encode_patch(record, bytes);
      std::fwrite(bytes, kRecordSize, 1, file);
    }
  }
}

// Each bit of the corner number selects the upper limit of one axis: 4 for x, 2 for y, 1 for z.
// Corner 5 is (x_max, y_min, z_max).
void box_corner(const Box& box, int corner, Real p[3]) {
  p[0] = (corner & 4) ? box.x_max : box.x_min;
  p[1] = (corner & 2) ? box.y_max : box.y_min;
  p[2] = (corner & 1) ? box.z_max : box.z_min;
}

// Distances from the eye point to the box corners, 000 to 111 (x slowest),
// and the greatest of them (a later one replaces it only when strictly greater).
void frame_distances(const Box& box, Real corner_distance[8], Real& max_corner_distance) {
  const Real eye[3] = {view.view_dir[0] * view.eye_distance, view.view_dir[1] * view.eye_distance,
                       view.view_dir[2] * view.eye_distance};
  for (int c = 0; c < 8; ++c) {
    Real p[3];
    box_corner(box, c, p);
    corner_distance[c] = real_sqrt(((p[0] - eye[0]) * (p[0] - eye[0]) + (p[1] - eye[1]) * (p[1] - eye[1])) +
                                   (p[2] - eye[2]) * (p[2] - eye[2]));
    // The test for c == 0 sets the maximum from the first corner, so the value passed in has no
    // effect.
    if (c == 0 || corner_distance[c] > max_corner_distance) max_corner_distance = corner_distance[c];
  }
}

// The twelve box edges in their fixed order and direction; the second drawing
// keeps only the edges whose both corners are strictly nearer than the farthest.
void draw_frame(const Box& box, int16_t box_color, bool near_edges_only, const Real corner_distance[8],
                Real max_corner_distance) {
  static const int edges[12][2] = {{0, 4}, {0, 2}, {6, 4}, {6, 2}, {1, 5}, {1, 3},
                                   {7, 5}, {7, 3}, {0, 1}, {4, 5}, {2, 3}, {6, 7}};
  for (int e = 0; e < 12; ++e) {
    // Edges that touch the farthest corner stay as the patches left them, while the others are
    // drawn over the finished surface. If several corners share the greatest distance, the edges
    // at all of them are left out.
    if (near_edges_only && !(corner_distance[edges[e][0]] < max_corner_distance &&
                             corner_distance[edges[e][1]] < max_corner_distance))
      continue;
    Real a[3], b[3];
    box_corner(box, edges[e][0], a);
    box_corner(box, edges[e][1], b);
    draw_segment(a[0], a[1], a[2], b[0], b[1], b[2], box_color);
  }
}

// One record painted with the words of its side (front when shade >= 0).
void paint_patch(const PatchRecord& r, const SurfaceStyle& s, bool shaded_mode) {
  // A degenerate patch has shade 0 and is therefore painted as a front side.
  const bool front = r.shade >= 0;
  const int16_t edge = front ? s.front_edge : s.back_edge;
  const int16_t ink = front ? s.front_ink : s.back_ink;
  const int16_t paper = front ? s.front_paper : s.back_paper;
  if (shaded_mode)
    draw_quad_shaded(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, edge, ink, paper, shade_level_of(r.shade));
  else
    draw_quad_pattern(r.x0, r.y0, r.x1, r.y1, r.x2, r.y2, r.x3, r.y3, edge, ink, paper,
                      front ? s.front_pattern : s.back_pattern);
}

// Writes the patches of both surfaces to one file, sorts it by depth, draws the whole frame,
// paints the patches from far to near and finally redraws the near frame edges. Sorting both
// surfaces together is what lets them hide parts of each other. Returns 1, or -1 when the file
// cannot be opened.
int16_t render_two_surfaces(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, Real s1_u_min, Real s1_u_max,
                            Real s1_v_min, Real s1_v_max, SurfaceStyle s1_style, SurfaceFn s2_x, SurfaceFn s2_y,
                            SurfaceFn s2_z, Real s2_u_min, Real s2_u_max, Real s2_v_min, Real s2_v_max,
                            SurfaceStyle s2_style, const char* name, int16_t box_color) {
  char file_name[80];
  derive_file_name(name, ".DAT", file_name);
  FILE* file = std::fopen(file_name, "wb");
  if (file == nullptr) return -1;

  Box box;
  // The box is seeded with one point of the first surface. The second surface is folded into the
  // same box, so it needs no seed of its own.
  box.x_min = box.x_max = s1_x(s1_u_min, s1_v_min);
  box.y_min = box.y_max = s1_y(s1_u_min, s1_v_min);
  box.z_min = box.z_max = s1_z(s1_u_min, s1_v_min);
  write_surface_patches(file, s1_x, s1_y, s1_z, s1_u_min, s1_u_max, s1_v_min, s1_v_max, 1, box);
  write_surface_patches(file, s2_x, s2_y, s2_z, s2_u_min, s2_u_max, s2_v_min, s2_v_max, 2, box);
  // Closing writes out the buffered records. patch_count reads the size on disk, so without this
  // the sort could miss the last ones.
  std::fclose(file);

  // Opened for update, which keeps the contents and lets the sort exchange records in place.
  file = std::fopen(file_name, "r+b");
  if (file == nullptr) return -1;
  sort_patch_file(file, file_name);

  Real corner_distance[8];
  Real max_corner_distance = 0;
  frame_distances(box, corner_distance, max_corner_distance);
  // A negative box colour means no frame. The full frame comes before the patches so that they can
  // cover its rear edges.
  if (box_color >= 0) draw_frame(box, box_color, false, corner_distance, max_corner_distance);

  // The first surface's style alone switches both surfaces to shaded painting.
  const bool shaded_mode = s1_style.front_pattern < 0;
  // The swaps overwrite whole records in place, so the size on disk is right even while the file
  // is open.
  const int32_t n = patch_count(file_name);
  // Records rise in depth, so going backwards paints the farthest patch first and lets nearer ones
  // overwrite it.
  for (int32_t k = n - 1; k >= 0; --k) {
    unsigned char bytes[kRecordSize] = {};
    read_patch(file, k, bytes);
    PatchRecord r;
    decode_patch(bytes, r);
    paint_patch(r, r.surface_id == 1 ? s1_style : s2_style, shaded_mode);
  }
  std::fclose(file);

  if (box_color >= 0) draw_frame(box, box_color, true, corner_distance, max_corner_distance);
  return 1;
}

// ---------------------------------------------------------------------------
// Settings file: 9 words then 42 Reals, 438 bytes, no header

constexpr int kSettingsSize = 438;

// The 27 view-state Reals in their file order.
void view_fields(Real* fields[27]) {
  // Saving and loading both use this list, so their field orders cannot drift apart. It takes in
  // every field of ViewState; a new field would need a place here and a larger file size.
  int k = 0;
  fields[k++] = &view.eye_distance;
  fields[k++] = &view.plane_distance;
  for (int i = 0; i < 3; ++i) fields[k++] = &view.view_normal[i];
  fields[k++] = &view.plane_offset;
  for (int i = 0; i < 3; ++i) fields[k++] = &view.up_axis[i];
  for (int i = 0; i < 3; ++i) fields[k++] = &view.right_axis[i];
  for (int i = 0; i < 3; ++i) fields[k++] = &view.view_dir[i];
  fields[k++] = &view.screen_cx;
  fields[k++] = &view.screen_cy;
  fields[k++] = &view.scale;
  fields[k++] = &view.sample_step;
  for (int i = 0; i < 3; ++i) fields[k++] = &view.eye_point[i];
  for (int i = 0; i < 3; ++i) fields[k++] = &view.plane_point[i];
  fields[k++] = &view.steps_u;
  fields[k++] = &view.steps_v;
}

int16_t save_settings(const char* name, const SurfaceStyle& style, int16_t box_color, const Box& box,
                      Real max_corner_distance, const Real corner_distance[8]) {
  char file_name[80];
  derive_file_name(name, ".CFG", file_name);
  FILE* file = std::fopen(file_name, "wb");
  if (file == nullptr) return 0;
  // Filled completely: 9 words take 18 bytes, 15 rendering values 150 and 27 view values 270,
  // together 438.
  unsigned char b[kSettingsSize];
  int at = 0;
  const int16_t words[9] = {style.front_edge, style.back_edge,     style.front_ink,
                            style.front_paper, style.back_ink,     style.back_paper,
                            style.front_pattern, style.back_pattern, box_color};
  for (int16_t w : words) {
    put_word(b + at, w);
    at += 2;
  }
  const Real rendering[15] = {box.x_min, box.x_max, box.y_min, box.y_max, box.z_min,
                              box.z_max, max_corner_distance, corner_distance[0], corner_distance[1],
                              corner_distance[2], corner_distance[3], corner_distance[4], corner_distance[5],
                              corner_distance[6], corner_distance[7]};
  for (Real r : rendering) {
    put_real(b + at, r);
    at += 10;
  }
  Real* fields[27];
  view_fields(fields);
  for (Real* f : fields) {
    put_real(b + at, *f);
    at += 10;
  }
  std::fwrite(b, 1, static_cast<size_t>(at), file);
  std::fclose(file);
  return 1;
}

// Restores the global view as well as the values passed by reference. The derived camera fields
// are in the file too, so setup_camera is not needed afterwards. Returns 0 when the file cannot be
// opened, and ends the program with status 2 when it is too short.
int16_t load_settings(const char* name, SurfaceStyle& style, int16_t& box_color, Box& box,
                      Real& max_corner_distance, Real corner_distance[8]) {
  char file_name[80];
  derive_file_name(name, ".CFG", file_name);
  FILE* file = std::fopen(file_name, "rb");
  if (file == nullptr) return 0;
  unsigned char b[kSettingsSize] = {};
  if (std::fread(b, 1, kSettingsSize, file) != static_cast<size_t>(kSettingsSize)) {
    std::fprintf(stderr, "reference_demo: load_settings: %s is shorter than %d bytes\n", file_name, kSettingsSize);
    std::exit(2);
  }
  std::fclose(file);
  int at = 0;
  int16_t* words[9] = {&style.front_edge, &style.back_edge,     &style.front_ink,
                       &style.front_paper, &style.back_ink,     &style.back_paper,
                       &style.front_pattern, &style.back_pattern, &box_color};
  for (int16_t* w : words) {
    *w = get_word(b + at);
    at += 2;
  }
  // These pointers must follow the same order as the values in save_settings.
  Real* rendering[15] = {&box.x_min, &box.x_max, &box.y_min, &box.y_max, &box.z_min,
                         &box.z_max, &max_corner_distance, &corner_distance[0], &corner_distance[1],
                         &corner_distance[2], &corner_distance[3], &corner_distance[4], &corner_distance[5],
                         &corner_distance[6], &corner_distance[7]};
  for (Real* r : rendering) {
    *r = get_real(b + at);
    at += 10;
  }
  Real* fields[27];
  view_fields(fields);
  for (Real* f : fields) {
    *f = get_real(b + at);
    at += 10;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Single-surface renderer: the box lives in the caller's variables and the
// view is recorded in the settings file at the end.

int16_t render_surface(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_min, Real u_max, Real v_min, Real v_max,
                       Box& box, SurfaceStyle style, const char* name, int16_t box_color) {
  char file_name[80];
  derive_file_name(name, ".DAT", file_name);
  FILE* file = std::fopen(file_name, "wb");
  if (file == nullptr) return -1;

  // The caller's box is overwritten, so it may come in uninitialised. It holds the limits of the
  // surface after the call.
  box.x_min = box.x_max = fx(u_min, v_min);
  box.y_min = box.y_max = fy(u_min, v_min);
  box.z_min = box.z_max = fz(u_min, v_min);
  write_surface_patches(file, fx, fy, fz, u_min, u_max, v_min, v_max, 1, box);
  std::fclose(file);

  file = std::fopen(file_name, "r+b");
  if (file == nullptr) return -1;
  sort_patch_file(file, file_name);

  Real corner_distance[8];
  Real max_corner_distance = 0;
  frame_distances(box, corner_distance, max_corner_distance);
  if (box_color >= 0) draw_frame(box, box_color, false, corner_distance, max_corner_distance);

  const bool shaded_mode = style.front_pattern < 0;
  const int32_t n = patch_count(file_name);
  for (int32_t k = n - 1; k >= 0; --k) {
    unsigned char bytes[kRecordSize] = {};
    read_patch(file, k, bytes);
    PatchRecord r;
    decode_patch(bytes, r);
    paint_patch(r, style, shaded_mode);
  }
  std::fclose(file);

  if (box_color >= 0) draw_frame(box, box_color, true, corner_distance, max_corner_distance);
  // Comes last because the box and the corner distances are known only after the patches have been
  // computed.
  save_settings(name, style, box_color, box, max_corner_distance, corner_distance);
  return 1;
}

// ---------------------------------------------------------------------------
// Text, coloured points and axes

// 8x8 glyphs side by side from (x, y), top-left; only set bits are drawn.
void outtextxy(int x, int y, const char* text) {
  // The position follows from i, so a character without a glyph leaves an empty cell 8 pixels wide
  // and does not pull the rest of the text to the left.
  for (int i = 0; text[i] != '\0'; ++i) {
    // Read as unsigned, so codes above 127 do not become negative where char is signed.
    const int c = static_cast<unsigned char>(text[i]);
    if (c < surfkit::font_first_char || c > surfkit::font_last_char) continue;
    const uint8_t* glyph = surfkit::font8x8[c - surfkit::font_first_char];
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        if ((glyph[row] >> (7 - col)) & 1u) putpixel(x + 8 * i + col, y + row, current_color);
  }
}

// Takes its colour as an argument and leaves the current colour alone, unlike draw_segment.
void plot_point_color(Real x, Real y, Real z, int16_t color) {
  Real px, py;
  project_point(x, y, z, px, py);
  int16_t sx, sy;
  to_screen(px, py, sx, sy);
  putpixel(sx, sy, color);
}

void draw_axes(int16_t axis_length, int16_t color) {
  const int remembered = getcolor();
  setcolor(color);
  Real px, py;
  int16_t ox, oy, ax, ay, bx, by, cx, cy;
  project_point(0, 0, 0, px, py);
  to_screen(px, py, ox, oy);
  const Real L = Real(axis_length);
  project_point(L, 0, 0, px, py);
  to_screen(px, py, ax, ay);
  line(ox, oy, ax, ay);
  project_point(0, L, 0, px, py);
  to_screen(px, py, bx, by);
  line(ox, oy, bx, by);
  project_point(0, 0, L, px, py);
  to_screen(px, py, cx, cy);
  line(ox, oy, cx, cy);
  // Restored before the labels are drawn, so the letters appear in the caller's colour and not in
  // that of the axes.
  setcolor(remembered);
  outtextxy(ax, ay, "x");
  outtextxy(bx, by, "y");
  outtextxy(cx, cy, "z");
}

// ---------------------------------------------------------------------------
// Wireframe

void screen_point(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u, Real v, int16_t& sx, int16_t& sy) {
  const Real x = fx(u, v);
  const Real y = fy(u, v);
  const Real z = fz(u, v);
  Real px, py;
  project_point(x, y, z, px, py);
  to_screen(px, py, sx, sy);
}

void constant_v_curve(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_min, Real u_max, Real v) {
  int16_t prev_x, prev_y, cur_x, cur_y;
  screen_point(fx, fy, fz, u_min, v, prev_x, prev_y);
  // The first pass evaluates u_min again, so its line is a single dot. sample_step must be above
  // zero or the loop would not end.
  for (Real u = u_min; u < u_max; u = u + view.sample_step) {
    screen_point(fx, fy, fz, u, v, cur_x, cur_y);
    // Drawn from the new point back to the previous one. The direction matters because line rounds
    // differently the other way round.
    line(cur_x, cur_y, prev_x, prev_y);
    prev_x = cur_x;
    prev_y = cur_y;
  }
  // The loop stops short of u_max. This last piece ends exactly there, whether or not the range is
  // a whole number of steps.
  screen_point(fx, fy, fz, u_max, v, cur_x, cur_y);
  line(cur_x, cur_y, prev_x, prev_y);
}

// The same walk as constant_v_curve with the roles of u and v exchanged.
void constant_u_curve(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u, Real v_min, Real v_max) {
  int16_t prev_x, prev_y, cur_x, cur_y;
  screen_point(fx, fy, fz, u, v_min, prev_x, prev_y);
  for (Real v = v_min; v < v_max; v = v + view.sample_step) {
    screen_point(fx, fy, fz, u, v, cur_x, cur_y);
    line(cur_x, cur_y, prev_x, prev_y);
    prev_x = cur_x;
    prev_y = cur_y;
  }
  screen_point(fx, fy, fz, u, v_max, cur_x, cur_y);
  line(cur_x, cur_y, prev_x, prev_y);
}

// Draws in the current colour: first the curves of constant v, then those of constant u. The loops
// use a strict limit and the final curves are drawn separately, so the borders lie exactly at
// v_max and u_max whatever rounding error the repeated additions collect.
void draw_wireframe(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_min, Real u_max, Real v_min, Real v_max) {
  const Real dv = (v_max - v_min) / view.steps_v;
  for (Real v = v_min; v < v_max; v = v + dv) constant_v_curve(fx, fy, fz, u_min, u_max, v);
  constant_v_curve(fx, fy, fz, u_min, u_max, v_max);
  const Real du = (u_max - u_min) / view.steps_u;
  for (Real u = u_min; u < u_max; u = u + du) constant_u_curve(fx, fy, fz, u, v_min, v_max);
  constant_u_curve(fx, fy, fz, u_max, v_min, v_max);
}

// ---------------------------------------------------------------------------
// Newton solver

using ResidualFn = Real (*)(Real a, Real b, Real c);

void evaluate_residuals(Real F[3], ResidualFn f1, ResidualFn f2, ResidualFn f3, const Real x[3]) {
  F[0] = f1(x[0], x[1], x[2]);
  F[1] = f2(x[0], x[1], x[2]);
  F[2] = f3(x[0], x[1], x[2]);
}

// Row i belongs to function i and column j to unknown j. Each entry is a central difference that
// moves one unknown by h both ways, which takes 18 function calls in all.
void numeric_jacobian(Real J[9], ResidualFn f1, ResidualFn f2, ResidualFn f3, const Real x[3]) {
  const Real h = Real(1e-6);
  const ResidualFn f[3] = {f1, f2, f3};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      Real plus[3] = {x[0], x[1], x[2]};
      Real minus[3] = {x[0], x[1], x[2]};
      plus[j] = x[j] + h;
      minus[j] = x[j] - h;
      const Real fp = f[i](plus[0], plus[1], plus[2]);
      const Real fm = f[i](minus[0], minus[1], minus[2]);
      J[3 * i + j] = (fp - fm) / (Real(2.0) * h);
    }
  }
}

int16_t invert_matrix3(Real m[9]) {
  // The order of the products and sums affects the last bits of every entry of the inverse, so it
  // is part of the result.
  const Real det = m[1] * m[5] * m[6] + m[2] * m[3] * m[7] + m[0] * m[4] * m[8] - m[2] * m[4] * m[6] -
                   m[0] * m[5] * m[7] - m[1] * m[3] * m[8];
  // A matrix this close to singular is left unchanged and reported by 0; newton_solve then gives
  // up.
  if (real_abs(det) <= Real(1e-10)) return 0;
  Real o[9];
  // The inverse overwrites m entry by entry, so the formulas below read from a copy.
  for (int k = 0; k < 9; ++k) o[k] = m[k];
  // Each entry is a cofactor of the transposed matrix divided by the determinant.
  m[0] = (o[4] * o[8] - o[5] * o[7]) / det;
  m[1] = (o[2] * o[7] - o[1] * o[8]) / det;
  m[2] = (o[1] * o[5] - o[2] * o[4]) / det;
  m[3] = (o[5] * o[6] - o[3] * o[8]) / det;
  m[4] = (o[0] * o[8] - o[2] * o[6]) / det;
  m[5] = (o[2] * o[3] - o[0] * o[5]) / det;
  m[6] = (o[3] * o[7] - o[4] * o[6]) / det;
  m[7] = (o[1] * o[6] - o[0] * o[7]) / det;
  m[8] = (o[0] * o[4] - o[1] * o[3]) / det;
  return 1;
}

void matrix3_times_vector(const Real M[9], const Real w[3], Real out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = M[3 * i + 0] * w[0] + M[3 * i + 1] * w[1] + M[3 * i + 2] * w[2];
}

Real vector3_distance(const Real p[3], const Real q[3]) {
  return real_sqrt(((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1])) + (p[2] - q[2]) * (p[2] - q[2]));
}

// Repeats x - J^-1 * F until a step is no longer than tolerance. Returns the number of steps
// taken, or -1 when the matrix cannot be inverted. Reaching max_steps returns max_steps, so a
// caller must read that value as no convergence. x is overwritten on the way and after a completed
// step equals x_new.
int16_t newton_solve(ResidualFn f1, ResidualFn f2, ResidualFn f3, Real x[3], Real tolerance, int16_t max_steps,
                     Real x_new[3]) {
  int16_t k = 0;
  for (;;) {
    Real F[3], J[9], d[3];
    evaluate_residuals(F, f1, f2, f3, x);
    numeric_jacobian(J, f1, f2, f3, x);
    k = static_cast<int16_t>(k + 1);
    // The inverse replaces J, and the product below uses it directly.
    if (invert_matrix3(J) == 0) return -1;
    matrix3_times_vector(J, F, d);
    for (int i = 0; i < 3; ++i) x_new[i] = x[i] - d[i];
    const Real s = vector3_distance(x, x_new);
    for (int i = 0; i < 3; ++i) x[i] = x_new[i];
    // This measures the last step, not how small the residuals are. draw_intersection therefore
    // checks separately that the two surface points coincide.
    if (s <= tolerance) return k;
    if (k >= max_steps) return k;
  }
}

// ---------------------------------------------------------------------------
// Intersection curve

Real fixed_parameter = 0;  // the scan value the residuals hold fixed

// A ResidualFn has room for the three unknowns alone, so the fourth parameter comes from
// fixed_parameter. a and b belong to the surface with both parameters free, and c is the remaining
// parameter of the other one. The three functions of a group are the x, y and z differences, all
// zero where the surfaces meet.
Real residual_fix_u2_x(Real a, Real b, Real c) { return cylinder_x(a, b) - helicoid_x(fixed_parameter, c); }
Real residual_fix_u2_y(Real a, Real b, Real c) { return cylinder_y(a, b) - helicoid_y(fixed_parameter, c); }
Real residual_fix_u2_z(Real a, Real b, Real c) { return cylinder_z(a, b) - helicoid_z(fixed_parameter, c); }
Real residual_fix_u1_x(Real a, Real b, Real c) { return helicoid_x(a, b) - cylinder_x(fixed_parameter, c); }
Real residual_fix_u1_y(Real a, Real b, Real c) { return helicoid_y(a, b) - cylinder_y(fixed_parameter, c); }
Real residual_fix_u1_z(Real a, Real b, Real c) { return helicoid_z(a, b) - cylinder_z(fixed_parameter, c); }
Real residual_fix_v2_x(Real a, Real b, Real c) { return cylinder_x(a, b) - helicoid_x(c, fixed_parameter); }
Real residual_fix_v2_y(Real a, Real b, Real c) { return cylinder_y(a, b) - helicoid_y(c, fixed_parameter); }
Real residual_fix_v2_z(Real a, Real b, Real c) { return cylinder_z(a, b) - helicoid_z(c, fixed_parameter); }
Real residual_fix_v1_x(Real a, Real b, Real c) { return helicoid_x(a, b) - cylinder_x(c, fixed_parameter); }
Real residual_fix_v1_y(Real a, Real b, Real c) { return helicoid_y(a, b) - cylinder_y(c, fixed_parameter); }
Real residual_fix_v1_z(Real a, Real b, Real c) { return helicoid_z(a, b) - cylinder_z(c, fixed_parameter); }

// Walks the same grid of patch corners as write_surface_patches, with the step counts in force at
// the time of the call, but stores nothing except the limits.
void surface_bounds(SurfaceFn fx, SurfaceFn fy, SurfaceFn fz, Real u_lo, Real u_hi, Real v_lo, Real v_hi, Box& b) {
  b.x_min = b.x_max = fx(u_lo, v_lo);
  b.y_min = b.y_max = fy(u_lo, v_lo);
  b.z_min = b.z_max = fz(u_lo, v_lo);
  const Real du = (u_hi - u_lo) / view.steps_u;
  const Real dv = (v_hi - v_lo) / view.steps_v;
  for (Real u = u_lo + du; u <= u_hi + (u_hi - u_lo) / (Real(2.0) * view.steps_u); u = u + du) {
    for (Real v = v_lo + dv; v <= v_hi + (v_hi - v_lo) / (Real(2.0) * view.steps_v); v = v + dv) {
      const Real cu[4] = {u, u - du, u, u - du};
      const Real cv[4] = {v, v, v - dv, v - dv};
      for (int k = 0; k < 4; ++k) {
        const Real x = fx(cu[k], cv[k]);
        const Real y = fy(cu[k], cv[k]);
        const Real z = fz(cu[k], cv[k]);
        fold(x, b.x_min, b.x_max);
        fold(y, b.y_min, b.y_max);
        fold(z, b.z_min, b.z_max);
      }
    }
  }
}

// Scans each of the four surface parameters in turn, solves for the other three and plots the
// points where the surfaces meet. The residuals name the cylinder and the helicoid directly, so
// these must be passed as surfaces 1 and 2, in that order.
void draw_intersection(SurfaceFn s1_x, SurfaceFn s1_y, SurfaceFn s1_z, SurfaceFn s2_x, SurfaceFn s2_y,
                       SurfaceFn s2_z, Real u_min, Real u_max, Real v_min, Real v_max, Real start_a, Real start_b,
                       Real start_c) {
  Box b1, b2, box;
  surface_bounds(s1_x, s1_y, s1_z, u_min, u_max, v_min, v_max, b1);
  surface_bounds(s2_x, s2_y, s2_z, u_min, u_max, v_min, v_max, b2);
  // The box encloses both surfaces; it is the union of their limits, not the overlap.
  box.x_min = b1.x_min < b2.x_min ? b1.x_min : b2.x_min;
  box.x_max = b1.x_max > b2.x_max ? b1.x_max : b2.x_max;
  box.y_min = b1.y_min < b2.y_min ? b1.y_min : b2.y_min;
  box.y_max = b1.y_max > b2.y_max ? b1.y_max : b2.y_max;
  box.z_min = b1.z_min < b2.z_min ? b1.z_min : b2.z_min;
  box.z_max = b1.z_max > b2.z_max ? b1.z_max : b2.z_max;

  struct Pass {
    ResidualFn f1, f2, f3;
    bool scans_v;         // t runs over v_min..v_max, else u_min..u_max
    bool plots_surface2;  // P on surface 2 at (s0, s1), Q on surface 1
    bool q_t_first;       // Q at (t, s2), else at (s2, t)
  };
  const Pass passes[4] = {
      {residual_fix_u2_x, residual_fix_u2_y, residual_fix_u2_z, false, false, true},
      {residual_fix_u1_x, residual_fix_u1_y, residual_fix_u1_z, false, true, true},
      {residual_fix_v2_x, residual_fix_v2_y, residual_fix_v2_z, true, false, false},
      {residual_fix_v1_x, residual_fix_v1_y, residual_fix_v1_z, true, true, false},
  };
  for (int p = 0; p < 4; ++p) {
    const Pass& pass = passes[p];
    const Real lower = pass.scans_v ? v_min : u_min;
    const Real upper = pass.scans_v ? v_max : u_max;
    // Steps by twice sample_step: 0.005 gives points 0.01 apart in the parameter. The upper end is
    // included if the additions reach it.
    for (Real t = lower; t <= upper; t = t + Real(2.0) * view.sample_step) {
      // Must be set before the solver runs, because the residuals read it.
      fixed_parameter = t;
      // Each value of t starts from the same point, as newton_solve changes x. A failed solve
      // therefore cannot affect the next one.
      Real x[3] = {start_a, start_b, start_c};
      Real s[3] = {0, 0, 0};
      const int16_t R = newton_solve(pass.f1, pass.f2, pass.f3, x, Real(1e-8), 100, s);
      // Drops singular cases, which return -1, and runs that used all 100 steps.
      if (R <= 0 || R >= 100) continue;
      // In the third pass s holds u and v on surface 1 and u on surface 2, and each must lie in
      // its range. The other passes go straight to the box test.
      if (p == 2 && !(u_min <= s[0] && s[0] <= u_max && v_min <= s[1] && s[1] <= v_max && u_min <= s[2] &&
                      s[2] <= u_max))
        continue;
      const SurfaceFn px_fn = pass.plots_surface2 ? s2_x : s1_x;
      const SurfaceFn py_fn = pass.plots_surface2 ? s2_y : s1_y;
      const SurfaceFn pz_fn = pass.plots_surface2 ? s2_z : s1_z;
      const SurfaceFn qx_fn = pass.plots_surface2 ? s1_x : s2_x;
      const SurfaceFn qy_fn = pass.plots_surface2 ? s1_y : s2_y;
      const SurfaceFn qz_fn = pass.plots_surface2 ? s1_z : s2_z;
      const Real P[3] = {px_fn(s[0], s[1]), py_fn(s[0], s[1]), pz_fn(s[0], s[1])};
      // The fixed value t takes the place of u or of v on the second point's surface, and s[2]
      // fills the other one.
      const Real qu = pass.q_t_first ? t : s[2];
      const Real qv = pass.q_t_first ? s[2] : t;
      const Real Q[3] = {qx_fn(qu, qv), qy_fn(qu, qv), qz_fn(qu, qv)};
      // The solver knows nothing of parameter ranges and may find a solution on a part that is not
      // drawn. Points beyond the common box are dropped here.
      if (!(box.x_min <= P[0] && P[0] <= box.x_max && box.y_min <= P[1] && P[1] <= box.y_max &&
            box.z_min <= P[2] && P[2] <= box.z_max))
        continue;
      // A short last step does not prove a meeting point, so the two surface points must agree
      // within this distance. The plot uses the current colour.
      if (vector3_distance(P, Q) <= Real(1e-5)) plot_point(P[0], P[1], P[2]);
    }
  }
}

// ---------------------------------------------------------------------------
// Screen image file: one byte per pixel, rows from the top, no header

int16_t save_image(const char* name) {
  char file_name[80];
  derive_file_name(name, ".IMG", file_name);
  const int W = getmaxx();
  const int H = getmaxy();
  FILE* file = std::fopen(file_name, "wb");
  if (file == nullptr) return 0;
  // The file has 640 * 480 = 307200 bytes.
  for (int y = 0; y <= H; ++y)
    for (int x = 0; x <= W; ++x) std::fputc(getpixel(x, y) & 0xFF, file);
  std::fclose(file);
  return 1;
}

// One camera serves both halves: setup_camera does not read the centre, scale or step counts, so
// these can change between the pictures.
int demo_scene() {
  view.view_dir[0] = 2;
  view.view_dir[1] = 1;
  view.view_dir[2] = 1;
  setup_camera();

  // Left half: the shaded picture.
  view.screen_cx = Real(static_cast<int16_t>(getmaxx() / 4));
  // Integer division puts the centre at column 639 / 4 = 159 and row 479 / 2 = 239.
  view.screen_cy = Real(static_cast<int16_t>(getmaxy() / 2));
  view.scale = 25;
  view.steps_u = 50;
  view.steps_v = 50;
  const SurfaceStyle cylinder_style = {0, 0, 4, 0, 4, 0, 255, 85};
  const SurfaceStyle helicoid_style = {0, 0, 3, 0, 3, 0, 255, 85};
  // The last argument, -1, leaves out the frame.
  if (render_two_surfaces(cylinder_x, cylinder_y, cylinder_z, Real(-3.14), Real(3.14), -7, 7, cylinder_style,
                          helicoid_x, helicoid_y, helicoid_z, -7, 7, -7, 7, helicoid_style, "REF", -1) != 1) {
    std::fprintf(stderr, "reference_demo: render_two_surfaces: cannot write REF.DAT\n");
    return 1;
  }

  // Right half: wire meshes and the intersection curve.
  view.screen_cx = Real(static_cast<int16_t>(static_cast<int16_t>(3 * getmaxx()) / 4));
  // The centre column set above is 3 * 639 = 1917, divided by 4 to give 479.
  view.screen_cy = Real(static_cast<int16_t>(getmaxy() / 2));
  // The lower counts make an open mesh. surface_bounds reads them too, so they also set the grid
  // from which the intersection's box is computed.
  view.steps_u = 15;
  view.steps_v = 15;
  view.sample_step = Real(0.005);
  setcolor(4);
  draw_wireframe(cylinder_x, cylinder_y, cylinder_z, Real(-3.14), Real(3.14), -7, 7);
  setcolor(1);
  draw_wireframe(helicoid_x, helicoid_y, helicoid_z, -7, 7, -7, 7);
  setcolor(14);
  draw_intersection(cylinder_x, cylinder_y, cylinder_z, helicoid_x, helicoid_y, helicoid_z, Real(-3.14),
                    Real(3.14), -7, 7, 1, 1, 1);
  // Newton's method ends at the solution its start leads to, so a second start with other signs
  // and a wider u range can reach points the first call does not.
  draw_intersection(cylinder_x, cylinder_y, cylinder_z, helicoid_x, helicoid_y, helicoid_z, -7, 7, -7, 7, -1, -1,
                    -1);

  if (save_image("REF") != 1) {
    std::fprintf(stderr, "reference_demo: save_image: cannot write REF.IMG\n");
    return 1;
  }
  return 0;
}

// The demo's left half in shaded mode (the cylinder's front pattern -1), framed
// in white: SHADED-REF.DAT and SHADED-REF.IMG.
int shaded_scene() {
  view.view_dir[0] = 2;
  view.view_dir[1] = 1;
  view.view_dir[2] = 1;
  setup_camera();
  view.screen_cx = Real(static_cast<int16_t>(getmaxx() / 4));
  view.screen_cy = Real(static_cast<int16_t>(getmaxy() / 2));
  view.scale = 25;
  view.steps_u = 50;
  view.steps_v = 50;
  // The -1 switches both surfaces to shaded patterns, so the helicoid's 255 and 85 below are not
  // used.
  const SurfaceStyle cylinder_style = {0, 0, 4, 0, 4, 0, -1, 85};
  const SurfaceStyle helicoid_style = {0, 0, 3, 0, 3, 0, 255, 85};
  if (render_two_surfaces(cylinder_x, cylinder_y, cylinder_z, Real(-3.14), Real(3.14), -7, 7, cylinder_style,
                          helicoid_x, helicoid_y, helicoid_z, -7, 7, -7, 7, helicoid_style, "SHADED-REF", 15) != 1) {
    std::fprintf(stderr, "reference_demo: render_two_surfaces: cannot write SHADED-REF.DAT\n");
    return 1;
  }
  if (save_image("SHADED-REF") != 1) {
    std::fprintf(stderr, "reference_demo: save_image: cannot write SHADED-REF.IMG\n");
    return 1;
  }
  return 0;
}

// x = (3 + cos v) cos u, y = (3 + cos v) sin u, z = sin v.
Real torus_x(Real u, Real v) { return (3 + real_cos(v)) * real_cos(u); }
// The distance from the z axis runs from 2 to 4 and the height from -1 to 1.
Real torus_y(Real u, Real v) { return (3 + real_cos(v)) * real_sin(u); }
Real torus_z(Real, Real v) { return real_sin(v); }

// A shaded framed torus with axes and origin (TORUS-REF.DAT, .CFG, .IMG), then
// another camera, the saved view loaded back and the wire mesh over it
// (TORUSW-REF.IMG).
int torus_scene() {
  // Returns to the default view, so this scene looks along (3, 1, 0.5).
  view = ViewState{};
  setup_camera();
  view.screen_cx = 320;
  view.screen_cy = 240;
  view.scale = 45;
  view.steps_u = 24;
  view.steps_v = 24;
  // 6.28 is slightly less than a full turn, which leaves a gap of about 0.003 in each parameter.
  const Real u_min = 0, u_max = Real(6.28), v_min = 0, v_max = Real(6.28);
  const SurfaceStyle style = {15, 8, 14, 1, 9, 0, -1, 85};
  Box box;
  // The ending .X is cut off, so the files are TORUS-REF.DAT and TORUS-REF.CFG. Loading below
  // passes the same name.
  if (render_surface(torus_x, torus_y, torus_z, u_min, u_max, v_min, v_max, box, style, "TORUS-REF.X", 7) != 1) {
    std::fprintf(stderr, "reference_demo: render_surface: cannot write TORUS-REF.DAT\n");
    return 1;
  }
  draw_axes(5, 2);
  plot_point_color(0, 0, 0, 15);
  if (save_image("TORUS-REF") != 1) {
    std::fprintf(stderr, "reference_demo: save_image: cannot write TORUS-REF.IMG\n");
    return 1;
  }

  // Sets up a clearly different camera on purpose-free defaults before loading; every view field
  // is then replaced from the file, so the mesh lines up with the first picture only if saving and
  // loading agree.
  view = ViewState{};
  view.view_dir[0] = -1;
  view.view_dir[1] = 2;
  view.view_dir[2] = Real(0.5);
  setup_camera();
  SurfaceStyle saved_style;
  int16_t saved_box_color;
  Box saved_box;
  Real saved_max_distance;
  Real saved_distances[8];
  if (load_settings("TORUS-REF.X", saved_style, saved_box_color, saved_box, saved_max_distance,
                    saved_distances) != 1) {
    std::fprintf(stderr, "reference_demo: load_settings: cannot read TORUS-REF.CFG\n");
    return 1;
  }
  // The screen is not cleared, so the mesh is drawn on top of the shaded torus, its axes and its
  // labels.
  setcolor(12);
  draw_wireframe(torus_x, torus_y, torus_z, u_min, u_max, v_min, v_max);
  if (save_image("TORUSW-REF") != 1) {
    std::fprintf(stderr, "reference_demo: save_image: cannot write TORUSW-REF.IMG\n");
    return 1;
  }
  return 0;
}

}  // namespace

// Usage: reference_demo [shaded | torus]; with no argument the demo scene.
int main(int argc, char** argv) {
  std::memset(screen, 0, sizeof screen);
  current_color = 15;
  if (argc > 1 && std::strcmp(argv[1], "shaded") == 0) return shaded_scene();
  if (argc > 1 && std::strcmp(argv[1], "torus") == 0) return torus_scene();
  // An unknown scene name gives status 2, while a scene that cannot write or open one of its files
  // returns 1.
  if (argc > 1) {
    std::fprintf(stderr, "reference_demo: unknown scene %s (shaded or torus)\n", argv[1]);
    return 2;
  }
  return demo_scene();
}
