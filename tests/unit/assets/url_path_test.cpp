#include "assets/url_path.hpp"

#include <gtest/gtest.h>

namespace quorva::assets {
namespace {

TEST(UrlPath, PercentDecoding) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"assets/logo%2Dmark%2dwhite.png", "assets/logo-mark-white.png"},
      {"a%20b", "a b"},
      {"%C3%A4rger", "\xC3\xA4rger"},      // UTF-8 "ä"
      {"100%", "100%"},                    // no digits: stays
      {"%4", "%4"},                        // one digit: stays
      {"%zz%4g", "%zz%4g"},                // not hex: stays
      {"%%41", "%A"},
      {"%2F", "/"},                        // decoded slashes split the key later
      {"%FF", "\xEF\xBF\xBD"},             // not UTF-8
      {"%E2%82", "\xEF\xBF\xBD"},          // cut-off sequence: one replacement
      {"%E2%82x", "\xEF\xBF\xBDx"},
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong form
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},  // 4-byte sequence kept
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(UrlPath, Utf8Validity) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view bytes;
    bool valid;
  } cases[] = {
      {""sv, true},
      {"<!doctype html> ascii only, longer than eight bytes"sv, true},
      {"abcdefghij\xC3\xA4klmnopq\xF0\x9F\x98\x80"sv, true},
      {"abcdefg\xFF" "abcdefgh"sv, false},  // inside an eight-byte block
      {"abcdefgh\xE2\x82"sv, false},       // cut off at the end
      {"\xED\xA0\x80"sv, false},
      {"a\0b"sv, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8_lossy(c.bytes) == c.bytes, c.valid) << c.bytes;
  }
}

TEST(UrlPath, AssetKeys) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"index.html", "/index.html"},
      {"", "/"},
      {"/", "/"},
      {"a//b/./c/", "/a/b/c"},
      {"a\\b\\c.png", "/a/b/c.png"},
      {"./a/../b", "/a/../b"},  // ".." is kept, never resolved
      {".hidden/x", "/.hidden/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_key(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quorva::assets
