// patch_pass_fuzz.cpp: the renderers' patch pass on its own (no painting), so
// that grids of thousands of patches, several batches of the worker pass, stay
// cheap: a fuzzed surface and view, grid steps up to pass_steps, NaN and
// infinite range ends.
//
// Checks:
// - the pass writes whole records, no more than the grid allows, each with
//   the surface's id and a finite shade, and returns 1;
// - the box keeps min <= max on every axis where neither is NaN, and starts
//   from the surface's point at (u_min, v_min);
// - with worker threads (2 to 4) the file's bytes and the box's bits are those
//   of one thread.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <surfkit/files/stream.h>
#include "fuzz_scene.h"
#include "fuzz_support.h"
#include <surfkit/platform/workers.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/render/render_local.h>

namespace {

using namespace surfkit_fuzz;
using surfkit::Box;

constexpr Real pass_steps = 80;  // up to 6400 patches and a few more: four batches
// Columns or rows: at most steps + 1/2, and half as many again where the
// repeated additions round down (see draw_wireframe_fuzz.cpp).
const long grid_line_bound = static_cast<long>(Real(1.5) * (pass_steps + Real(0.5))) + 3;
constexpr long longest_file = 2 * 1024 * 1024;

struct Pass {
  int result;
  Box box;
  std::vector<std::uint8_t> file;
};
Pass passes[2];

void run_pass(const surfkit::SurfacePatches& surface, int threads, Pass& out) {
  surfkit::set_worker_threads(threads);
  unlink("FZ.DAT");
  surfkit::FileStream* file = surfkit::stream_open("FZ.DAT", "wb");
  check(file != nullptr, "the patch file can be created");
  surfkit::start_box(surface, out.box);
  out.result = surfkit::write_surface_patches(file, surface, out.box);
  check(surfkit::stream_close(file) == 1, "the patch file closes cleanly");
  surfkit::set_worker_threads(1);
  out.file.resize(longest_file + 1);
  const long size = read_whole_file("FZ.DAT", out.file.data(), out.file.size());
  check(size >= 0 && size <= longest_file, "the patch file is there and not too long");
  out.file.resize(static_cast<std::size_t>(size));
}

bool ordered(Real lo, Real hi) { return std::isnan(lo) || std::isnan(hi) || lo <= hi; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  read_view(in, pass_steps);
  read_surface(in, 0);
  const surfkit::SurfacePatches surface = {surface_fn(0, 0), surface_fn(0, 1), surface_fn(0, 2),
                                           read_range_end(in), read_range_end(in), read_range_end(in),
                                           read_range_end(in), 1};
  const int threads = 2 + in.byte() % 3;

  Pass& one = passes[0];
  run_pass(surface, 1, one);
  check(one.result == 1, "the pass writes every record");
  check(one.file.size() % surfkit::patch_record_bytes == 0, "the patch file holds whole records");
  const long count = static_cast<long>(one.file.size() / surfkit::patch_record_bytes);
  check(count <= grid_line_bound * grid_line_bound, "the grid makes no more patches than its steps allow");
  using RecordBytes = const std::uint8_t[surfkit::patch_record_bytes];
  for (long k = 0; k < count; ++k) {
    surfkit::PatchRecord r;
    surfkit::decode_patch(*reinterpret_cast<RecordBytes*>(&one.file[k * surfkit::patch_record_bytes]), r);
    check(r.surface_id == 1, "every record names its surface");
    check(std::isfinite(r.shade), "every shade is finite");
  }
  check(ordered(one.box.x_min, one.box.x_max) && ordered(one.box.y_min, one.box.y_max) &&
            ordered(one.box.z_min, one.box.z_max),
        "the box has its minimum below its maximum");
  if (count == 0) {
    Box start;
    surfkit::start_box(surface, start);
    check(same_box(one.box, start), "a pass without patches leaves the starting point");
  }

  Pass& shared = passes[1];
  run_pass(surface, threads, shared);
  check(shared.result == one.result, "workers give the same result");
  check(shared.file == one.file, "workers write the same bytes");
  check(same_box(shared.box, one.box), "workers fold the same box, bit for bit");
  return 0;
}
