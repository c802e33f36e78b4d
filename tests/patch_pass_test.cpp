// patch_pass_test.cpp: the patch pass with worker threads writes the bytes and
// folds the box of the one-thread pass, and stops at a record it cannot write.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "demo/scene.h"
#include <surfkit/files/stream.h>
#include <surfkit/render/render_local.h>
#include <surfkit/render/renderers.h>
#include "support/fixtures.h"
#include <surfkit/platform/workers.h>
#include <surfkit/view/view_state.h>

using namespace surfkit;
using surfkit_test::read_file;

namespace {

// A surface whose x is 1 at u = 0 and else +0 above v = 0, -0 at and below it,
// and whose y is NaN on one band of rows: the box it folds depends on the order
// its corners come in (folded P0 to P3, the first patch keeps x_min at +0).
Real signed_zero_x(Real u, Real v) {
  if (u == 0) return 1;
  return v > 0 ? Real(0) : -Real(0);
}
Real nan_rows_y(Real u, Real v) {
  return std::floor(v * 23) == 5 ? std::numeric_limits<Real>::quiet_NaN() : u * v;
}
Real slope_z(Real u, Real v) { return u - 2 * v; }
Real bowl_x(Real u, Real v) { return u * u + v * v; }  // never below the first surface's zeros

const SurfacePatches demo_surfaces[2] = {
    {twosurf::cylinder_x, twosurf::cylinder_y, twosurf::cylinder_z, twosurf::cylinder_u_min,
     twosurf::cylinder_u_max, twosurf::cylinder_v_min, twosurf::cylinder_v_max, 1},
    {twosurf::helicoid_x, twosurf::helicoid_y, twosurf::helicoid_z, twosurf::helicoid_u_min,
     twosurf::helicoid_u_max, twosurf::helicoid_v_min, twosurf::helicoid_v_max, 2},
};
const SurfacePatches odd_surfaces[2] = {
    {signed_zero_x, nan_rows_y, slope_z, 0, 1, 0, 1, 1},
    {bowl_x, signed_zero_x, nan_rows_y, 0, 2, -1, 1, 2},
};

// What one pass over both surfaces leaves: the result, the file, the box.
struct PassResult {
  int written;  // 1 when both surfaces' passes returned 1
  std::vector<unsigned char> file;
  unsigned char box[6][10];  // the box's Reals as they stand in memory (signs of zero, NaNs)
};

PassResult run_pass(const SurfacePatches* surfaces, int threads, const char* name) {
  set_worker_threads(threads);
  PassResult r = {};
  FileStream* f = stream_open(name, "wb");
  Box box;
  start_box(surfaces[0], box);
  r.written = write_surface_patches(f, surfaces[0], box) == 1 && write_surface_patches(f, surfaces[1], box) == 1;
  stream_close(f);
  set_worker_threads(1);
  r.file = read_file(name);
  const Real fields[6] = {box.x_min, box.x_max, box.y_min, box.y_max, box.z_min, box.z_max};
  for (int i = 0; i < 6; ++i) std::memcpy(r.box[i], &fields[i], 10);
  return r;
}

bool same(const PassResult& a, const PassResult& b) {
  return a.written == b.written && a.file == b.file && std::memcmp(a.box, b.box, sizeof a.box) == 0;
}

class PatchPassTest : public surfkit_test::FileTest {
 protected:
  void TearDown() override {
    set_worker_threads(1);
    FileTest::TearDown();
  }
};

// The process's file-size limit lowered for as long as it lives, SIGXFSZ ignored,
// so a write beyond the limit fails (EFBIG). In this process, not in a child, so
// that the pass starts its worker threads as it does anywhere else.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_;
  void (*old_handler_)(int);
};

TEST_F(PatchPassTest, RecordThatCannotBeWrittenStopsThePassAsWithOneThread) {
  twosurf::set_scene_camera();
  twosurf::set_left_half_view();
  // Well inside the demo's 190,000 bytes and past the stream's cache, so the
  // failure comes in the middle of the workers' batches.
  PassResult one, four;
  std::vector<unsigned char> before, after;
  Word result;
  {
    FileSizeLimit limit(38 * 2500 + 7);
    one = run_pass(demo_surfaces, 1, "ONE.DAT");
    four = run_pass(demo_surfaces, 4, "FOUR.DAT");
    set_worker_threads(4);
    before = surfkit_test::screen_copy();
    result = render_two_surfaces(twosurf::cylinder_x, twosurf::cylinder_y, twosurf::cylinder_z,
                                 twosurf::cylinder_u_min, twosurf::cylinder_u_max, twosurf::cylinder_v_min,
                                 twosurf::cylinder_v_max, twosurf::cylinder_style, twosurf::helicoid_x,
                                 twosurf::helicoid_y, twosurf::helicoid_z, twosurf::helicoid_u_min,
                                 twosurf::helicoid_u_max, twosurf::helicoid_v_min, twosurf::helicoid_v_max,
                                 twosurf::helicoid_style, "FULL", 4);
    after = surfkit_test::screen_copy();
  }
  EXPECT_EQ(0, one.written);  // the limit must bite
  EXPECT_TRUE(same(one, four));
  EXPECT_EQ(-1, result);
  EXPECT_TRUE(after == before);
}

struct GridCase {
  const char* name;
  Real steps_u, steps_v;
};

// Grids around the pass's blocks: up to 256 patches of one column, a longer column shared among several.
const GridCase kGrids[] = {
    {"demo_grid_several_batches", 50, 50},
    {"exactly_one_batch", 16, 16},
    {"one_batch_and_one_patch", 1, 257},
    {"one_patch", 1, 1},
    {"part_batch_fractional_steps", Real(40.6), 3},
    {"fewer_patches_than_threads", 2, 3},
};

TEST_F(PatchPassTest, AnyThreadCountWritesTheBytesAndFoldsTheBoxOfOneThread) {
  twosurf::set_scene_camera();
  twosurf::set_left_half_view();
  for (const GridCase& g : kGrids) {
    view_state.steps_u = g.steps_u;
    view_state.steps_v = g.steps_v;
    for (const SurfacePatches* surfaces : {demo_surfaces, odd_surfaces}) {
      const PassResult one = run_pass(surfaces, 1, "ONE.DAT");
      ASSERT_EQ(1, one.written);
      ASSERT_FALSE(one.file.empty());
      for (int threads : {2, 3, 15}) {
        SCOPED_TRACE(testing::Message() << g.name << ", " << threads << " threads, "
                                        << (surfaces == demo_surfaces ? "demo" : "odd") << " surfaces");
        EXPECT_TRUE(same(one, run_pass(surfaces, threads, "MANY.DAT")));
      }
    }
  }
}

TEST_F(PatchPassTest, DemoPictureIsTheSameWithWorkers) {
  auto render = [](int threads) {
    twosurf::set_scene_camera();
    twosurf::set_left_half_view();
    set_worker_threads(threads);
    twosurf::draw_left_half();
    set_worker_threads(1);
    return std::make_pair(surfkit_test::screen_copy(), read_file("2SUP1.DAT"));
  };
  const auto one = render(1);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");  // a cleared screen for the second picture
  EXPECT_TRUE(one == render(6));
  EXPECT_EQ(190000u, one.second.size());
}

}  // namespace
