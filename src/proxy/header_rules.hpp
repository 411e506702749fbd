// Rules for header names and values on the way out (what the client will send)
// and on the way back (what the page gets to see).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proxy/text_map.hpp"

namespace quorva::proxy {

// Letters A-Z lowered, every other byte kept.
std::string ascii_lower(std::string_view text);
bool equals_ignoring_case(std::string_view a, std::string_view b);

// An HTTP token: letters, digits and ! # $ % & ' * + - . ^ _ ` | ~, at least one.
bool is_token(std::string_view text);
// Tabs, spaces and visible ASCII only.
bool is_sendable_header_value(std::string_view value);

// One header line of a response as received: name and the raw bytes after the colon.
struct HeaderLine {
  std::string name;
  std::string value;
};
using HeaderLines = std::vector<HeaderLine>;

// Splits "Name: value\r\n"; false for a line without a colon.
bool parse_header_line(std::string_view line, HeaderLine& out);

// The first value of `name` (any case), white space trimmed; nullptr when absent.
const HeaderLine* find_header(const HeaderLines& lines, std::string_view name);
std::string_view trim_ascii_space(std::string_view text);

// The reply's headers: each lower-cased name once, with its first line's value
// if that value is valid UTF-8 and, trimmed, holds only tabs and printable ASCII;
// otherwise the name is left out.
TextMap reply_headers(const HeaderLines& lines);

}  // namespace quorva::proxy
