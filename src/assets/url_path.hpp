// Text helpers for turning a request address into asset keys.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace quorva::assets {

// Bytes as UTF-8 text; each invalid sequence (its maximal valid prefix)
// becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// "%XY" with two hex digits becomes that byte; any other "%" stays as is.
// The result is made valid UTF-8 as above.
std::string percent_decode(std::string_view text);

// "/" + the parts between slashes and backslashes, without empty and "."
// parts (".." stays): "a\\./b//c" -> "/a/b/c", "" -> "/".
std::string asset_key(std::string_view path);

}  // namespace quorva::assets
