// Lookup in the embedded table against a hash map of the same keys, and
// per-request decompression against one-shot brotli decoding (the floor).
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "assets/asset_request.hpp"
#include "assets/embedded_assets.hpp"
#include "common/app_origin.hpp"

namespace {

using quorva::assets::AssetEntry;
using quorva::assets::FrontendAssets;

// Built once on the first call and kept for the whole run, so every benchmark reads the same
// table; main calls it before registering anything, so building it never falls inside a timed
// loop.
const FrontendAssets& table() {
  static const FrontendAssets assets = quorva::assets::embedded_frontend_assets();
  return assets;
}

// Copies each entry's path into an owned string, in the order asset_list yields the entries.
std::vector<std::string> keys() {
  std::vector<std::string> k;
  for (const AssetEntry& e : quorva::assets::asset_list(table())) k.emplace_back(e.path);
  return k;
}

// Walks the keys round-robin, wrapping i back to 0 when it reaches k.size(), so each iteration
// looks up a different entry instead of timing one hot key.
void perfect_hash_lookup(benchmark::State& state) {
  const auto k = keys();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quorva::assets::asset_find(table(), k[i]));
    if (++i == k.size()) i = 0;
  }
}

void unordered_map_lookup(benchmark::State& state) {
  const auto k = keys();
  std::unordered_map<std::string, const AssetEntry*> map;
  // Built outside the timed loop from the same entries, so only find is measured; the values point
  // into the static table, which outlives the map.
  for (const AssetEntry& e : quorva::assets::asset_list(table())) map.emplace(e.path, &e);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(k[i]));
    if (++i == k.size()) i = 0;
  }
}

// Each iteration calls asset_get on the same path, so its per-request decompression is timed every
// time; size keeps the byte count of the last result.
void asset_get(benchmark::State& state, const AssetEntry* entry) {
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = quorva::assets::asset_get(table(), entry->path);
    size = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  // Bytes processed counts decompressed bytes, e.g. 1000 iterations of a 200 KiB file report
  // 200,000 KiB, the same unit brotli_one_shot reports.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void brotli_one_shot(benchmark::State& state, const AssetEntry* entry) {
  // The decompressed size is read once, before timing, to size the output buffer.
  const std::size_t size = quorva::assets::asset_get(table(), entry->path)->size();
  for (auto _ : state) {
    // The buffer is allocated and out_size is reset to its capacity on every iteration, since the
    // decoder takes out_size as capacity and overwrites it with the length written.
    std::vector<std::uint8_t> out(size);
    std::size_t out_size = size;
    BrotliDecoderDecompress(entry->bytes.size(), entry->bytes.data(), &out_size, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void request(benchmark::State& state, const AssetEntry* entry) {
  // The full URL is app_origin followed by the entry's path, so the request path includes URL
  // handling, not only the lookup.
  const std::string url = std::string(quorva::app_origin) + std::string(entry->path);
  for (auto _ : state) benchmark::DoNotOptimize(quorva::assets::handle_asset_request(table(), url));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("lookup/perfect_hash", perfect_hash_lookup);
  benchmark::RegisterBenchmark("lookup/unordered_map", unordered_map_lookup);

  // The dashboard page and the largest file (by decompressed size).
  std::vector<const AssetEntry*> files;
  if (const AssetEntry* page = quorva::assets::asset_find(table(), "/quorva-dashboard/index.html"))
    files.push_back(page);
  const AssetEntry* largest = nullptr;
  std::size_t largest_size = 0;
  // Every entry is decompressed once here to find the largest; the strict > keeps the first of
  // equal sizes.
  for (const AssetEntry& e : quorva::assets::asset_list(table())) {
    const std::size_t size = quorva::assets::asset_get(table(), e.path)->size();
    if (size > largest_size) largest = &e, largest_size = size;
  }
  // Keeps the dashboard page from being registered twice when it is also the largest file.
  if (largest && (files.empty() || files.front() != largest)) files.push_back(largest);

  for (const AssetEntry* f : files) {
    const std::string name(f->path);
    // The path's leading slash separates the parts of the name, e.g.
    // "asset_get/quorva-dashboard/index.html"; f is passed on to the benchmark function.
    benchmark::RegisterBenchmark(("asset_get" + name).c_str(), asset_get, f);
    benchmark::RegisterBenchmark(("brotli_one_shot" + name).c_str(), brotli_one_shot, f);
    benchmark::RegisterBenchmark(("request" + name).c_str(), request, f);
  }
  // Flags such as a benchmark filter are parsed after registration, so they apply to every
  // benchmark registered above.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
