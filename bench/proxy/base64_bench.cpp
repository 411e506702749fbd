/*
 * Measures base64 encoding of a 64 MiB buffer against a plain memcpy of the same buffer, so the
 * two throughput figures come from one run. Both benchmarks share one input built on first use,
 * and each reports bytes processed across all iterations.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "proxy/base64.hpp"

namespace {

constexpr std::size_t kSize = 64u * 1024 * 1024;

const std::string& input() {
  static const std::string data = [] {
    std::string d(kSize, '\0');
    // Each byte comes from its index by a multiply and a shift, so the input is not a constant
    // fill.
    for (std::size_t i = 0; i < kSize; ++i) d[i] = static_cast<char>(i * 2654435761u >> 13);
    return d;
  }();
  return data;
}

void Base64Encode64MiB(benchmark::State& state) {
  const auto& in = input();
  // The output is sized by base64_size before timing, so each iteration measures only the encode
  // and not an allocation.
  std::string out(quorva::proxy::base64_size(in.size()), '\0');
  for (auto _ : state) {
    quorva::proxy::base64_encode(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Base64Encode64MiB)->Unit(benchmark::kMillisecond);

void Memcpy64MiB(benchmark::State& state) {
  const auto& in = input();
  std::string out(in.size(), '\0');
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Memcpy64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
