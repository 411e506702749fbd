/*
 * Checks that the embedded asset table matches the built front-end folder on disk, that the
 * perfect-hash lookup hits only exact keys, and that script hashes have the expected form. With
 * fixture tables it also checks that large, incompressible and empty files decompress and that
 * damaged streams count as absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "assets/embedded_assets.hpp"
#include "assets/frontend_assets.hpp"
#include "fixture_table.hpp"

namespace quorva::assets {
namespace {

namespace fs = std::filesystem;
using testing::FixtureTable;

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Incompressible content: brotli stores it in raw blocks.
std::string pseudo_random_bytes(std::size_t count, std::uint32_t seed) {
  std::string bytes;
  // Each step of a linear congruential generator keeps its top byte, leaving brotli no repeats to
  // use; the same seed always gives the same bytes.
  for (std::size_t i = 0; i < count; ++i)
    bytes.push_back(static_cast<char>((seed = seed * 1103515245 + 12345) >> 24));
  return bytes;
}

// Keys are "/" plus the path relative to the dist folder with forward slashes, matching the
// table's keys; std::map keeps them sorted.
std::map<std::string, std::string> dist_files() {
  std::map<std::string, std::string> files;
  const fs::path root = QUORVA_DIST_DIR;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    files["/" + fs::relative(item.path(), root).generic_string()] = {
        std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return files;
}

TEST(EmbeddedTable, HoldsEveryFileOfTheFrontEndFolder) {
  const FrontendAssets assets = embedded_frontend_assets();
  std::map<std::string, std::string> embedded;
  for (const AssetEntry& entry : asset_list(assets)) {
    const auto bytes = asset_get(assets, entry.path);
    ASSERT_TRUE(bytes) << entry.path;
    embedded[std::string(entry.path)] = text(*bytes);
  }
  const auto on_disk = dist_files();
  // Both lists come out of sorted maps, so equal lists mean the same set of paths.
  std::vector<std::string> embedded_paths, disk_paths;
  for (const auto& [path, content] : embedded) embedded_paths.push_back(path);
  for (const auto& [path, content] : on_disk) disk_paths.push_back(path);
  ASSERT_EQ(embedded_paths, disk_paths) << "rebuild after changing dist/";
  for (const auto& [path, content] : on_disk)
    EXPECT_TRUE(embedded[path] == content) << path << " differs from dist/ (rebuild?)";
  EXPECT_TRUE(embedded.contains("/index.html"));
}

TEST(EmbeddedTable, EveryPathLandsOnItsOwnIndexAndOnlyExactPathsHit) {
  const FrontendAssets assets = embedded_frontend_assets();
  const auto entries = asset_list(assets);
  ASSERT_FALSE(entries.empty());
  // One displacement per five keys, rounded up: 12 entries give (12 + 4) / 5 = 3.
  EXPECT_EQ(assets.assets.displacements.size(), (entries.size() + 4) / 5);
  for (const AssetEntry& entry : entries) {
    EXPECT_EQ(asset_find(assets, entry.path), &entry) << entry.path;

    // Three near misses per key: case swapped, last byte flipped, "/" appended. Each must find
    // only an entry whose path is exactly that string, or nothing.
    std::string other_case(entry.path);
    std::transform(other_case.begin(), other_case.end(), other_case.begin(),
                   [](unsigned char c) { return std::islower(c) ? std::toupper(c) : std::tolower(c); });
    std::string last_byte_changed(entry.path);
    // Flipping the low bit turns a final "l" into "m", so "/index.html" becomes "/index.htmm".
    last_byte_changed.back() ^= 1;
    for (const std::string& near : {other_case, last_byte_changed, std::string(entry.path) + "/"}) {
      const AssetEntry* exact = nullptr;
      for (const AssetEntry& e : entries)
        if (e.path == near) exact = &e;
      EXPECT_EQ(asset_find(assets, near), exact) << near;
    }
  }
  EXPECT_FALSE(asset_get(assets, "/INDEX.HTML"));
  EXPECT_FALSE(asset_get(assets, "index.html"));  // keys begin with "/"
}

TEST(EmbeddedTable, ScriptHashesAreSourceExpressions) {
  const FrontendAssets assets = embedded_frontend_assets();
  const auto hashes = asset_script_hashes(assets, "/index.html");
  EXPECT_EQ(hashes.size(), assets.global_script_hashes.size());
  for (const ScriptHash& h : hashes) {
    EXPECT_EQ(h.kind, ScriptHashKind::script);
    // A quoted source expression: "'sha256-" (8 characters), 44 base64 characters of a 32-byte
    // digest and a closing quote make 53.
    EXPECT_EQ(h.text.size(), 53u);
    EXPECT_TRUE(h.text.starts_with("'sha256-") && h.text.ends_with("='")) << h.text;
  }
}

TEST(AssetGet, DecompressesThroughManyWindows) {
  const std::string noise = pseudo_random_bytes(50000, 1);
  // One mebibyte of a single letter, beside 50000 incompressible bytes and an empty file, must all
  // come back byte for byte.
  const std::string repetitive(1 << 20, 'q');
  const FixtureTable table({{"/noise.bin", noise}, {"/big.txt", repetitive}, {"/empty.txt", ""}});
  const FrontendAssets assets = table.assets();

  EXPECT_EQ(text(*asset_provider.asset_get(assets, "/noise.bin")), noise);
  EXPECT_EQ(text(*asset_provider.asset_get(assets, "/big.txt")), repetitive);
  EXPECT_EQ(text(*asset_provider.asset_get(assets, "/empty.txt")), "");
  EXPECT_FALSE(asset_provider.asset_get(assets, "/missing.txt"));
  // The fixture's list holds exactly its three files, and it has no script hashes.
  EXPECT_EQ(asset_provider.asset_list(assets).size(), 3u);
  EXPECT_TRUE(asset_provider.asset_script_hashes(assets, "/index.html").empty());
}

TEST(AssetGet, DamagedOrTruncatedStreamCountsAsAbsent) {
  const std::string noise = pseudo_random_bytes(20000, 7);
  std::string script;
  for (int i = 0; i < 400; ++i) script += "function f" + std::to_string(i) + "(a) { return a * " + std::to_string(i * 7) + "; }\n";
  const FixtureTable table(
      {{"/intact.js", noise},
       {"/garbled.js", script},
       {"/cut-at-window.js", noise},
       {"/cut-short.js", "const x = 1;"},
       {"/empty-stream.js", "x"},
       {"/not-brotli.js", "x"}},
      [](const std::string& path, std::string& stream) {
        // Each hook damages one file differently: overwritten bytes, a stream cut to 4096 bytes,
        // one byte dropped, an empty stream, and bytes that are not a brotli stream; only
        // intact.js is left whole.
        if (path == "/garbled.js") std::fill(stream.begin() + 2, stream.begin() + 6, '\xFF');
        if (path == "/cut-at-window.js") stream.resize(4096);
        if (path == "/cut-short.js") stream.pop_back();
        if (path == "/empty-stream.js") stream.clear();
        if (path == "/not-brotli.js") stream = "\x8F\xFF\xFF\xFF plain text";
      });
  const FrontendAssets assets = table.assets();
  EXPECT_TRUE(asset_get(assets, "/intact.js"));
  for (const char* path :
       {"/garbled.js", "/cut-at-window.js", "/cut-short.js", "/empty-stream.js", "/not-brotli.js"})
    EXPECT_FALSE(asset_get(assets, path)) << path;
}

}  // namespace
}  // namespace quorva::assets
