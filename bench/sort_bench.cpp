// sort_bench.cpp: sort_patch_file on a patch file of n records, opened "r+b",
// sorted and closed as the renderers do, for three orders of keys: random,
// organ-pipe (rising, then falling: the quicksort's deep case) and the demo's
// (the depths of its two surfaces on a finer grid, in generation order).
// Reports the peak resident memory of the process; run each case in a process
// of its own to compare them (bench/run_sort_bench.sh).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "demo/scene.h"
#include <surfkit/platform/workers.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/view/view_state.h>

namespace {

constexpr const char* bench_file = "SORTBENCH.DAT";
constexpr const char* template_file = "SORTKEYS.DAT";  // the unsorted file, copied before each sort

// A fresh scratch directory as the working directory, removed at exit.
std::string scratch;
void leave_scratch() {
  if (scratch.empty()) return;
  std::remove((scratch + "/" + bench_file).c_str());
  std::remove((scratch + "/" + template_file).c_str());
  rmdir(scratch.c_str());
}
void enter_scratch() {
  if (!scratch.empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/surfkit-sort-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr || chdir(templ.c_str()) != 0) std::abort();
  scratch = templ;
  std::atexit(leave_scratch);
}

enum Shape { random_keys, organ_pipe_keys, demo_keys };

// Writes records with the keys key(0), key(1), ... as they come: no key is held,
// so that the peak memory is the sort's.
class RecordWriter {
 public:
  explicit RecordWriter(const char* name) : file_(surfkit::stream_open(name, "wb")) {
    if (!file_) std::abort();
  }
  ~RecordWriter() {
    if (!surfkit::stream_close(file_)) std::abort();
  }
  void add(surfkit::Real depth) {
    surfkit::PatchRecord record = {};
    record.depth = depth;
    record.x0 = static_cast<surfkit::Word>(count_);
    record.shade = surfkit::Real(count_ % 100) / 100;
    record.surface_id = static_cast<surfkit::Word>(1 + count_ % 2);
    surfkit::write_patch(file_, record);
    ++count_;
  }
  long count() const { return count_; }

 private:
  surfkit::FileStream* file_;
  long count_ = 0;
};

// The depths of the demo's two surfaces, each on a grid of about n/2 patches
// (corners in the renderers' order), under the demo's camera.
void write_demo_keys(RecordWriter& out, long n) {
  using namespace twosurf;
  using surfkit::Real;
  surfkit::view_state = surfkit::ViewState{};
  set_scene_camera();
  const long steps_u = std::max(1L, static_cast<long>(std::sqrt(n / 2.0)));
  const long steps_v = std::max(1L, n / 2 / steps_u);
  struct Surface {
    surfkit::SurfaceFn x, y, z;
    Real u_min, u_max, v_min, v_max;
  };
  const Surface surfaces[2] = {
      {cylinder_x, cylinder_y, cylinder_z, cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max},
      {helicoid_x, helicoid_y, helicoid_z, helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max}};
  for (const Surface& s : surfaces) {
    const Real du = (s.u_max - s.u_min) / steps_u, dv = (s.v_max - s.v_min) / steps_v;
    for (long i = 1; i <= steps_u; ++i) {
      const Real u = s.u_min + du * i, u0 = u - du;
      for (long j = 1; j <= steps_v; ++j) {
        const Real v = s.v_min + dv * j, v0 = v - dv;
        out.add(surfkit::patch_depth(s.x(u0, v0), s.y(u0, v0), s.z(u0, v0), s.x(u, v0), s.y(u, v0), s.z(u, v0),
                                     s.x(u, v), s.y(u, v), s.z(u, v), s.x(u0, v), s.y(u0, v), s.z(u0, v)));
      }
    }
  }
}

// A patch file of n keys of the shape (random ones drawn from seed); its record count.
long write_keys(const char* name, Shape shape, long n, unsigned seed) {
  RecordWriter out(name);
  if (shape == demo_keys) {
    write_demo_keys(out, n);
    return out.count();
  }
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> depth(9000.0, 11000.0);
  for (long k = 0; k < n; ++k) {
    // Organ-pipe: 0, 1, 2, ... up to the middle, then down by half-steps
    // between them, so that every key is distinct.
    if (shape == random_keys)
      out.add(surfkit::Real(depth(rng)));
    else
      out.add(k < n / 2 ? surfkit::Real(k) : surfkit::Real(n - k) - surfkit::Real(0.5));
  }
  return out.count();
}

void copy_file(const char* from, const char* to) {
  std::FILE* in = std::fopen(from, "rb");
  std::FILE* out = std::fopen(to, "wb");
  if (!in || !out) std::abort();
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, got, out);
  std::fclose(in);
  if (std::fclose(out) != 0) std::abort();
}

long peak_rss_kib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_SortPatchFile(benchmark::State& state) {
  enter_scratch();
  const Shape shape = static_cast<Shape>(state.range(0));
  const long n = static_cast<long>(state.range(1));
  unsigned seed = 1;
  long records = write_keys(template_file, shape, n, seed);
  for (auto _ : state) {
    state.PauseTiming();
    if (shape == random_keys) records = write_keys(template_file, shape, n, seed++);
    copy_file(template_file, bench_file);
    state.ResumeTiming();
    surfkit::FileStream* file = surfkit::stream_open(bench_file, "r+b");
    surfkit::sort_patch_file(file, bench_file);
    benchmark::DoNotOptimize(surfkit::stream_close(file));
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["peak_rss_kib"] = static_cast<double>(peak_rss_kib());
}
// Shapes: 0 random, 1 organ-pipe, 2 the demo's.
BENCHMARK(BM_SortPatchFile)
    ->ArgNames({"shape", "n"})
    ->ArgsProduct({{random_keys, organ_pipe_keys, demo_keys}, {10000, 80000, 1000000}})
    ->Unit(benchmark::kMillisecond);

// The demo's keys at 800 x 800 steps a surface, sorted with memory for
// memory_records records (all of them fit in the last), on one thread and on
// every CPU: what chose sort_memory_records.
void BM_SortRunSize(benchmark::State& state) {
  enter_scratch();
  const long memory = static_cast<long>(state.range(0));
  const int threads = state.range(1) == 0 ? surfkit::hardware_threads() : static_cast<int>(state.range(1));
  const long records = write_keys(template_file, demo_keys, 2 * 800 * 800, 1);
  surfkit::set_worker_threads(threads);
  for (auto _ : state) {
    state.PauseTiming();
    copy_file(template_file, bench_file);
    state.ResumeTiming();
    surfkit::FileStream* file = surfkit::stream_open(bench_file, "r+b");
    surfkit::sort_patches(file, records, memory);
    benchmark::DoNotOptimize(surfkit::stream_close(file));
  }
  surfkit::set_worker_threads(1);
  state.counters["threads"] = threads;
  state.counters["peak_rss_kib"] = static_cast<double>(peak_rss_kib());
}
BENCHMARK(BM_SortRunSize)
    ->ArgNames({"memory_records", "threads"})
    ->ArgsProduct({{1L << 15, 1L << 17, 1L << 19, surfkit::sort_memory_records}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
