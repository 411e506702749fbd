#include "assets/url_path.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

namespace quorva::assets {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

std::optional<unsigned> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Continuation bytes a lead byte needs, and the allowed range of the first
// one (which rules out overlong forms, surrogates and values past U+10FFFF).
struct Lead {
  int continuation_bytes;
  unsigned char first_low;
  unsigned char first_high;
};

std::optional<Lead> lead_of(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return Lead{1, 0x80, 0xBF};
  if (b == 0xE0) return Lead{2, 0xA0, 0xBF};
  if (b == 0xED) return Lead{2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return Lead{2, 0x80, 0xBF};
  if (b == 0xF0) return Lead{3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return Lead{3, 0x80, 0xBF};
  if (b == 0xF4) return Lead{3, 0x80, 0x8F};
  return std::nullopt;
}

// The bytes at `at` form one valid character of `length` bytes, or, when not
// valid, `length` bytes (the maximal start of a character) become one U+FFFD.
struct Sequence {
  std::size_t length;
  bool valid;
};

Sequence sequence_at(std::string_view bytes, std::size_t at) {
  const auto b = static_cast<unsigned char>(bytes[at]);
  if (b < 0x80) return {1, true};
  const auto lead = lead_of(b);
  if (!lead) return {1, false};
  std::size_t j = at + 1;
  unsigned char low = lead->first_low, high = lead->first_high;
  for (int k = 0; k < lead->continuation_bytes; ++k, ++j) {
    if (j >= bytes.size()) return {j - at, false};
    const auto c = static_cast<unsigned char>(bytes[j]);
    if (c < low || c > high) return {j - at, false};  // c is read again
    low = 0x80;
    high = 0xBF;
  }
  return {j - at, true};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Pages are mostly ASCII: pass eight such bytes at a time.
    if (i + 8 <= bytes.size()) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes.data() + i, 8);
      if ((eight & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const Sequence s = sequence_at(bytes, i);
    if (!s.valid) return false;
    i += s.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Sequence s = sequence_at(bytes, i);
    if (s.valid)
      out.append(bytes.substr(i, s.length));
    else
      out += replacement;
    i += s.length;
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi && lo) {
        bytes.push_back(static_cast<char>(*hi << 4 | *lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return utf8_lossy(bytes);
}

std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

}  // namespace quorva::assets
