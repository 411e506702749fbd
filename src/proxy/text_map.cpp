/*
 * Gives each TextMap hasher its own seed: a random per-process base plus an atomic counter stepped
 * by a fixed constant, passed through the splitmix64 mixer, which also remixes every string's
 * standard hash with that seed.
 */
#include "proxy/text_map.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>

namespace quorva::proxy {
namespace {

std::uint64_t mix(std::uint64_t x) {  // splitmix64 finaliser
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::uint64_t next_seed() {
  static const std::uint64_t process_seed = (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  static std::atomic<std::uint64_t> counter{0};
  // Relaxed order is enough here: each call only needs its own counter value, not any ordering
  // with other memory.
  return mix(process_seed + counter.fetch_add(0x9e3779b97f4a7c15ULL, std::memory_order_relaxed));
}

}  // namespace

SeededHash::SeededHash() : seed(next_seed()) {}

std::size_t SeededHash::operator()(std::string_view text) const noexcept {
  return mix(std::hash<std::string_view>{}(text) ^ seed);
}

}  // namespace quorva::proxy
