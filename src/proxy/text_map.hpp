// Text to text, hashed with a seed drawn per map: iteration order is unspecified
// and differs between maps and runs, so nobody comes to rely on it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorva::proxy {

struct SeededHash {
  SeededHash();
  std::size_t operator()(std::string_view text) const noexcept;
  std::size_t seed;
};

struct TextEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

using TextMap = std::unordered_map<std::string, std::string, SeededHash, TextEqual>;

}  // namespace quorva::proxy
