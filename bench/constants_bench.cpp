// constants_bench.cpp: resolving a scene's constants: a generated chain of
// 3,000 constants each naming the next (written last first, so no file order
// helps), and 80,000 independent ones (1.3 MB). Each text is read and compiled
// whole with load_scene_text; the time is what resolving the constants adds
// to parsing. Run: ./build/bench/constants_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <surfkit/scene/scene.h>

namespace {

using namespace surfkit;

std::string chain(int n) {
  std::string text = "[constants]\n";
  for (int i = 0; i < n; ++i) text += "c" + std::to_string(i) + " = \"c" + std::to_string(i + 1) + " + 1\"\n";
  return text + "c" + std::to_string(n) + " = 0\n";
}

std::string independent(int n) {
  std::string text = "[constants]\n";
  for (int i = 0; i < n; ++i) text += "k" + std::to_string(i) + " = \"" + std::to_string(i) + " * 0.5\"\n";
  return text;
}

void load(benchmark::State& state, const std::string& text, std::size_t count) {
  for (auto _ : state) {
    Scene scene;
    std::vector<std::string> errors;
    if (!load_scene_text(text, "bench.toml", {}, scene, errors) || scene.constants.size() != count) {
      state.SkipWithError("the scene did not load");
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ChainOfConstants(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  load(state, chain(n), static_cast<std::size_t>(n) + 1);
}
BENCHMARK(BM_ChainOfConstants)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_IndependentConstants(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  load(state, independent(n), static_cast<std::size_t>(n));
}
BENCHMARK(BM_IndependentConstants)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
