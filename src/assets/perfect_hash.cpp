/*
 * Builds and queries compress-hash-displace layouts. Each key's SipHash probe gives g, which picks
 * a bucket of about five keys, and f1 and f2, which together with the bucket's displacement pair
 * pick the slot. build_perfect_hash draws hash keys from splitmix64 until try_hash_key places
 * every bucket on free slots. perfect_hash_index repeats the same arithmetic at lookup.
 */
#include "assets/perfect_hash.hpp"

#include <algorithm>
#include <numeric>
#include <set>

#include "assets/siphash.hpp"

namespace quorva::assets {
namespace {

std::uint32_t displaced_index(const PerfectHashProbe& p, Displacement d, std::size_t n) {
  // Wrapping 32-bit arithmetic, then the table size.
  // 32-bit division: tables never hold 2^32 entries.
  const std::uint32_t mixed = d.d2 + p.f1 * d.d1 + p.f2;
  // For example, with n = 7, d = {1, 2}, f1 = 10 and f2 = 3: 2 + 10 * 1 + 3 = 15, and 15 % 7 gives
  // slot 1.
  return mixed % static_cast<std::uint32_t>(n);
}

std::uint64_t splitmix64(std::uint64_t& state) {
  // Advances the state by a fixed increment and mixes it, so one seed yields a reproducible series
  // of hash keys.
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::optional<PerfectHashLayout> try_hash_key(std::span<const std::string> keys,
                                              std::uint64_t hash_key) {
  const std::size_t n = keys.size();
  // Ceiling division: 12 keys give 3 buckets, and 10 keys give 2.
  const std::size_t bucket_count = (n + keys_per_bucket - 1) / keys_per_bucket;

  std::vector<PerfectHashProbe> probes;
  probes.reserve(n);
  for (const auto& k : keys) probes.push_back(perfect_hash_probe(hash_key, k));

  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[probes[i].g % bucket_count].push_back(i);

  // Largest buckets first: they are the hardest to place.
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // stable_sort keeps equal-size buckets in index order, so the layout depends only on the keys
  // and the hash key.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  PerfectHashLayout layout{hash_key, std::vector<Displacement>(bucket_count, {0, 0}),
                           std::vector<std::size_t>(n, 0)};
  std::vector<bool> taken(n, false);
  // Marking a slot with the current generation catches two members of one bucket landing on the
  // same slot, and bumping the generation forgets those marks without clearing the vector.
  std::vector<std::uint64_t> tried_in(n, 0);  // generation that last claimed a slot
  std::uint64_t generation = 0;
  std::vector<std::uint32_t> slots;

  for (const std::size_t b : order) {
    const auto& members = buckets[b];
    bool placed = false;
    // Every pair with d1 and d2 below n is tried, d2 fastest, up to n * n pairs per bucket; the
    // first pair that puts all members on distinct free slots is kept.
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++generation;
        slots.clear();
        bool fits = true;
        for (const std::size_t key : members) {
          const std::uint32_t slot = displaced_index(probes[key], {d1, d2}, n);
          if (taken[slot] || tried_in[slot] == generation) {
            fits = false;
            break;
          }
          tried_in[slot] = generation;
          slots.push_back(slot);
        }
        if (!fits) continue;
        layout.displacements[b] = {d1, d2};
        for (std::size_t i = 0; i < members.size(); ++i) {
          taken[slots[i]] = true;
          layout.index_of_key[members[i]] = slots[i];
        }
        placed = true;
      }
    }
    // An empty bucket always fits at {0, 0}; any other bucket left without a pair fails this hash
    // key, and the caller draws another.
    if (!placed && !members.empty()) return std::nullopt;
  }
  return layout;
}

}  // namespace

PerfectHashProbe perfect_hash_probe(std::uint64_t hash_key, std::string_view key) {
  const SipHash128 h = siphash13_128(0, hash_key, key);
  // g is the high half of h1, f1 its low half, and f2 the low half of h2.
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
          static_cast<std::uint32_t>(h.h2)};
}

std::size_t perfect_hash_index(const PerfectHashProbe& probe,
                               std::span<const Displacement> displacements,
                               std::size_t entry_count) {
  // Uses the same bucket choice as the builder: g modulo the number of displacement pairs.
  const Displacement d = displacements[probe.g % static_cast<std::uint32_t>(displacements.size())];
  return displaced_index(probe, d, entry_count);
}

std::optional<PerfectHashLayout> build_perfect_hash(std::span<const std::string> keys,
                                                    std::uint64_t seed) {
  // Duplicate keys would need one slot for two keys, so they are rejected before any attempt.
  if (std::set<std::string_view>(keys.begin(), keys.end()).size() != keys.size())
    return std::nullopt;
  // No keys gives a layout with no displacement pairs, which perfect_hash_find treats as empty.
  if (keys.empty()) return PerfectHashLayout{};
  std::uint64_t state = seed;
  // Each attempt succeeds with high probability; the cap only guards a bug.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    if (auto layout = try_hash_key(keys, splitmix64(state))) return layout;
  }
  return std::nullopt;
}

}  // namespace quorva::assets
