// Compress-hash-displace perfect hashing over SipHash-1-3: a lookup costs one
// hash, one displacement pair and one key comparison. The builder is used at
// build time by the table generator (and by tests for small tables).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::assets {

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

// A static map whose entries sit at the index their key hashes to. Entry has
// a `path` member holding its key.
template <class Entry>
struct PerfectHashMap {
  std::uint64_t hash_key = 0;
  std::span<const Displacement> displacements;
  std::span<const Entry> entries;
};

struct PerfectHashProbe {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

// SipHash-1-3 (128-bit output) of the key's bytes, keyed with (0, hash_key).
PerfectHashProbe perfect_hash_probe(std::uint64_t hash_key, std::string_view key);

// The slot a probe lands on; displacements and entry_count must be non-zero.
std::size_t perfect_hash_index(const PerfectHashProbe& probe,
                               std::span<const Displacement> displacements,
                               std::size_t entry_count);

// The entry stored for key, or null. A map without displacement pairs holds
// nothing and is not probed.
template <class Entry>
const Entry* perfect_hash_find(const PerfectHashMap<Entry>& map, std::string_view key) {
  if (map.displacements.empty() || map.entries.empty()) return nullptr;
  const std::size_t index = perfect_hash_index(perfect_hash_probe(map.hash_key, key),
                                               map.displacements, map.entries.size());
  const Entry& entry = map.entries[index];
  return entry.path == key ? &entry : nullptr;
}

// Keys per bucket: the table has ceil(entries / 5) displacement pairs.
inline constexpr std::size_t keys_per_bucket = 5;

struct PerfectHashLayout {
  std::uint64_t hash_key = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> index_of_key;  // slot of keys[i]
};

// Finds a hash key and displacement pairs that put every key on its own slot.
// Hash keys are drawn from a generator seeded with `seed`, so the same keys
// and seed always give the same layout. Fails for duplicate keys.
std::optional<PerfectHashLayout> build_perfect_hash(std::span<const std::string> keys,
                                                    std::uint64_t seed);

}  // namespace quorva::assets
