// Wildcard patterns of the permission table: "*" matches any run of
// characters (slashes included), every other character only itself.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quorva::permissions {

class WildcardPattern {
 public:
  // Splits the pattern at its "*" once, so a match only walks literal pieces.
  explicit WildcardPattern(std::string_view pattern);
  bool matches(std::string_view text) const;
  const std::string& text() const { return source_; }

 private:
  std::string source_;
  std::vector<std::string> pieces_;  // literal runs between the stars
  bool leading_star_ = false;
  bool trailing_star_ = false;
};

}  // namespace quorva::permissions
