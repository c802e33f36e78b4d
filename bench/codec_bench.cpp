// codec_bench.cpp: the Real codec on the patch file's keys, the files' codec
// (ten bytes copied where long double is the x87 format) against the codec by
// arithmetic that other machines use: decoding the depth of every record, as
// the sort's comparisons do, and encoding whole records, as the patch pass does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <surfkit/files/codec.h>
#include <surfkit/render/patch_file.h>

namespace {

using surfkit::Real;

// 80,000 records' depths and shades: the demo's 200-step grid's size, values
// spread like distances from an eye 10,000 away and cosines.
std::vector<unsigned char> record_file() {
  constexpr int records = 80000;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(records) * surfkit::patch_record_bytes);
  std::uint64_t state = 2026;
  for (int k = 0; k < records; ++k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    surfkit::PatchRecord r = {};
    r.depth = Real(10000) + Real(state >> 40) / Real(1 << 20);
    r.shade = surfkit::real_cos(Real(k) / 7);
    unsigned char one[surfkit::patch_record_bytes];
    surfkit::encode_patch(r, one);
    for (int i = 0; i < surfkit::patch_record_bytes; ++i) bytes[static_cast<std::size_t>(k) * 38 + i] = one[i];
  }
  return bytes;
}

template <Real (*decode)(const unsigned char*)>
void decode_depths(benchmark::State& state) {
  const std::vector<unsigned char> file = record_file();
  for (auto _ : state) {
    Real sum = 0;
    for (std::size_t at = 0; at < file.size(); at += surfkit::patch_record_bytes) sum += decode(&file[at]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(file.size() / 38));
}

template <void (*encode)(Real, unsigned char*)>
void encode_depths_and_shades(benchmark::State& state) {
  const std::vector<unsigned char> file = record_file();
  std::vector<Real> values;
  for (std::size_t at = 0; at < file.size(); at += surfkit::patch_record_bytes) {
    values.push_back(surfkit::decode_real(&file[at]));
    values.push_back(surfkit::decode_real(&file[at + 26]));
  }
  std::vector<unsigned char> out(values.size() * surfkit::real_bytes);
  for (auto _ : state) {
    for (std::size_t i = 0; i < values.size(); ++i) encode(values[i], &out[i * surfkit::real_bytes]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

Real decode_in_files(const unsigned char* in) { return surfkit::decode_real(in); }
void encode_in_files(Real value, unsigned char* out) { surfkit::encode_real(value, out); }

BENCHMARK(decode_depths<decode_in_files>)->Name("decode/file_codec");
BENCHMARK(decode_depths<surfkit::decode_real_by_value>)->Name("decode/by_value");
BENCHMARK(encode_depths_and_shades<encode_in_files>)->Name("encode/file_codec");
BENCHMARK(encode_depths_and_shades<surfkit::encode_real_by_value>)->Name("encode/by_value");

}  // namespace

BENCHMARK_MAIN();
