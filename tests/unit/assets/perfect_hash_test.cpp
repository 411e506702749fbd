/*
 * Tests the perfect-hash builder and its lookup. For distinct keys and a seed, build_perfect_hash
 * gives a hash key, a displacement list and a slot index for each key. Each key's row is placed at
 * its slot, and perfect_hash_find must reach every row through a PerfectHashMap and return null
 * for unknown keys.
 */
#include "assets/perfect_hash.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quorva::assets {
namespace {

struct Row {
  std::string_view path;
};

std::vector<std::string> paths(std::size_t count) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < count; ++i)
    keys.push_back("/assets/icons/icon-" + std::to_string(i) + ".png");
  return keys;
}

TEST(PerfectHash, EveryKeyGetsItsOwnSlotAndIsFoundThere) {
  for (const std::size_t count : {1u, 5u, 6u, 139u, 500u}) {
    const auto keys = paths(count);
    const auto layout = build_perfect_hash(keys, 7);
    ASSERT_TRUE(layout) << count;
    // One displacement per five keys, rounded up: 1 key gives 1, 6 give 2, 139 give 28 and 500
    // give 100.
    EXPECT_EQ(layout->displacements.size(), (count + 4) / 5) << count;

    std::vector<Row> rows(count);
    // Rows go in by slot, so rows[j] holds whichever key was given slot j, not keys[j].
    for (std::size_t i = 0; i < count; ++i) rows[layout->index_of_key[i]].path = keys[i];
    // A set of the slot indices that is as large as the key count shows that no two keys share a
    // slot.
    EXPECT_EQ(std::set<std::size_t>(layout->index_of_key.begin(), layout->index_of_key.end()).size(),
              count);

    const PerfectHashMap<Row> map{layout->hash_key, layout->displacements, rows};
    for (const auto& key : keys) {
      const Row* row = perfect_hash_find(map, key);
      ASSERT_NE(row, nullptr) << key;
      EXPECT_EQ(row->path, key);
    }
    // A key that differs only in letter case must miss, and so must the empty key.
    EXPECT_EQ(perfect_hash_find(map, "/assets/icons/ICON-0.png"), nullptr);
    EXPECT_EQ(perfect_hash_find(map, ""), nullptr);
  }
}

TEST(PerfectHash, SameKeysAndSeedGiveTheSameLayout) {
  const auto keys = paths(139);
  const auto a = build_perfect_hash(keys, 99), b = build_perfect_hash(keys, 99);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->hash_key, b->hash_key);
  EXPECT_EQ(a->index_of_key, b->index_of_key);
}

TEST(PerfectHash, DuplicateKeysHaveNoLayout) {
  const std::vector<std::string> keys = {"/a", "/b", "/a"};
  EXPECT_FALSE(build_perfect_hash(keys, 1));
}

TEST(PerfectHash, MapWithoutDisplacementsHoldsNothing) {
  const std::vector<Row> rows = {{"/index.html"}};
  // With an empty displacement list, lookup returns null even for the path stored in the only row.
  const PerfectHashMap<Row> map{123, {}, rows};
  EXPECT_EQ(perfect_hash_find(map, "/index.html"), nullptr);
}

}  // namespace
}  // namespace quorva::assets
