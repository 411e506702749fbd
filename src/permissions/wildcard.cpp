/*
 * Compiles a star pattern once into its literal pieces and two flags for a star at either end,
 * then matches text by finding the pieces left to right: the first is anchored at the start unless
 * a star leads, the last at the end unless a star trails.
 */
#include "permissions/wildcard.hpp"

namespace quorva::permissions {

WildcardPattern::WildcardPattern(std::string_view pattern) : source_(pattern) {
  leading_star_ = !pattern.empty() && pattern.front() == '*';
  trailing_star_ = !pattern.empty() && pattern.back() == '*';
  std::size_t start = 0;
  // Example: "a**b*" yields pieces "a" and "b", as the empty run between adjacent stars is
  // dropped; `<=` lets the run after the last star be taken.
  while (start <= pattern.size()) {
    std::size_t star = pattern.find('*', start);
    if (star == std::string_view::npos) star = pattern.size();
    if (star > start) pieces_.emplace_back(pattern.substr(start, star - start));
    start = star + 1;
  }
}

bool WildcardPattern::matches(std::string_view text) const {
  // Only stars or nothing: "*" matches any text, while "" matches only the empty text.
  if (pieces_.empty()) return leading_star_ || text.empty();
  std::size_t pos = 0;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const std::string& piece = pieces_[i];
    const bool first = i == 0, last = i + 1 == pieces_.size();
    if (first && !leading_star_) {
      if (text.substr(0, piece.size()) != piece) return false;
      pos = piece.size();
      if (last && !trailing_star_) return pos == text.size();
      continue;
    }
    if (last && !trailing_star_) {
      // The final literal must sit at the very end, after everything matched so far.
      if (text.size() < pos + piece.size()) return false;
      return text.substr(text.size() - piece.size()) == piece;
    }
    std::size_t found = text.find(piece, pos);
    if (found == std::string_view::npos) return false;
    pos = found + piece.size();
  }
  return true;
}

}  // namespace quorva::permissions
