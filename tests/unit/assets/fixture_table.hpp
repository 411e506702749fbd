// A small asset table built at run time, for cases the real table cannot
// show (damaged streams, a missing root document).
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/frontend_assets.hpp"

namespace quorva::assets::testing {

struct FixtureFile {
  std::string path;
  std::string content;
};

class FixtureTable {
 public:
  // `tamper` may change a file's compressed stream before it is stored.
  explicit FixtureTable(std::vector<FixtureFile> files,
                        std::function<void(const std::string& path, std::string& stream)> tamper = {});
  FixtureTable(const FixtureTable&) = delete;
  FixtureTable& operator=(const FixtureTable&) = delete;

  FrontendAssets assets() const;

 private:
  std::vector<std::string> paths_;    // in slot order
  std::vector<std::string> streams_;  // in slot order
  std::vector<AssetEntry> entries_;
  std::vector<Displacement> displacements_;
  std::uint64_t hash_key_ = 0;
};

std::string brotli_compress(const std::string& content);

}  // namespace quorva::assets::testing
