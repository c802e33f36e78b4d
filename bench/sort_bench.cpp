// sort_bench.cpp: sort_patch_file on a patch file of n records with random keys,
// opened "r+b", sorted and closed as the renderers do. Reports the peak resident
// memory of the process; run each size in a process of its own to compare them
// (bench/run_sort_bench.sh).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <surfkit/render/patch_file.h>

namespace {

constexpr const char* bench_file = "SORTBENCH.DAT";

// A fresh scratch directory as the working directory, removed at exit.
std::string scratch;
void leave_scratch() {
  if (scratch.empty()) return;
  std::remove((scratch + "/" + bench_file).c_str());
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

void write_random_file(long n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> depth(9000.0, 11000.0);
  surfkit::FileStream* file = surfkit::stream_open(bench_file, "wb");
  if (!file) std::abort();
  surfkit::PatchRecord record = {};
  for (long k = 0; k < n; ++k) {
    record.depth = depth(rng);
    record.x0 = static_cast<surfkit::Word>(k);
    record.shade = surfkit::Real(k % 100) / 100;
    record.surface_id = static_cast<surfkit::Word>(1 + k % 2);
    surfkit::write_patch(file, record);
  }
  if (!surfkit::stream_close(file)) std::abort();
}

long peak_rss_kib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_SortPatchFile(benchmark::State& state) {
  enter_scratch();
  const long n = static_cast<long>(state.range(0));
  unsigned seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    write_random_file(n, seed++);
    state.ResumeTiming();
    surfkit::FileStream* file = surfkit::stream_open(bench_file, "r+b");
    surfkit::sort_patch_file(file, bench_file);
    benchmark::DoNotOptimize(surfkit::stream_close(file));
  }
  state.counters["records"] = static_cast<double>(n);
  state.counters["per_nlog2n"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n * std::log2(static_cast<double>(n)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_kib"] = static_cast<double>(peak_rss_kib());
}
BENCHMARK(BM_SortPatchFile)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
