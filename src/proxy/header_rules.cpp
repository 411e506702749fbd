/*
 * Byte-level helpers for headers: ASCII-only case folding and comparison, token and value checks
 * for what is sent, line splitting and lookup for what libcurl delivers. reply_headers filters
 * received lines into the map the page sees. No helper uses a locale, and bytes at or above 0x80
 * are never folded.
 */
#include "proxy/header_rules.hpp"

#include <unordered_set>

namespace quorva::proxy {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool is_sendable_header_value(std::string_view value) {
  for (unsigned char c : value) {
    // A line break or DEL fails, so an outgoing value cannot end its header line early.
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  }
  return true;
}

std::string_view trim_ascii_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  // All-space or empty text gives an empty view; otherwise the result is a subview of the input.
  return text.substr(first, last - first + 1);
}

bool parse_header_line(std::string_view line, HeaderLine& out) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  out.name.assign(line.substr(0, colon));
  auto value = line.substr(colon + 1);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
  out.value.assign(value);
  return true;
}

const HeaderLine* find_header(const HeaderLines& lines, std::string_view name) {
  for (const auto& line : lines) {
    if (equals_ignoring_case(line.name, name)) return &line;
  }
  return nullptr;
}

namespace {

bool is_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    int extra;
    unsigned min;
    if (c < 0x80) {
      ++p;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    // The lead byte and its extra continuation bytes must all fit before the end.
    if (end - p <= extra) return false;
    // 0x3f >> extra keeps the lead byte's payload bits: 5, 4 or 3 for the 2-, 3- and 4-byte forms.
    unsigned cp = c & (0x3f >> extra);
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3f);
    }
    // Rejects overlong forms (C0 80 gives cp 0, below 0x80), values past U+10FFFF and UTF-16
    // surrogates.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    p += extra + 1;
  }
  return true;
}

}  // namespace

TextMap reply_headers(const HeaderLines& lines) {
  TextMap headers;
  std::unordered_set<std::string> seen;
  for (const auto& line : lines) {
    // Names that are not tokens cannot be headers; keeping them out also keeps the reply valid JSON.
    if (!is_token(line.name)) continue;
    std::string name = ascii_lower(line.name);
    if (!seen.insert(name).second) continue;  // only the first line of a name counts
    if (!is_utf8(line.value)) continue;
    const auto value = trim_ascii_space(line.value);
    if (!is_sendable_header_value(value)) continue;
    headers.emplace(std::move(name), std::string(value));
  }
  return headers;
}

}  // namespace quorva::proxy
