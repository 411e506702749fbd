/*
 * Checks response_content_type. Byte signatures are tried first and win over the extension, and
 * HTML is recognised by a leading tag. When no signature matches, the extension decides, with
 * text/html for an unknown or absent extension, and ".svg" paths are typed by extension alone.
 */
#include "assets/content_type.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorva::assets {
namespace {

// Views the string's bytes without copying; the sv literals keep embedded zero bytes that a plain
// C string would cut off.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using namespace std::string_view_literals;

TEST(ContentType, SignaturesFirstThenExtension) {
  const struct {
    std::string_view path, content, type;
  } cases[] = {
      // Signatures win over the extension.
      {"assets/logo.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv, "image/png"},
      {"assets/logo.txt", "\x89PNG\r\n\x1A\n"sv, "image/png"},
      {"assets/font.woff", "wOFF\0\1\0\0"sv, "application/font-woff"},
      {"assets/font.woff2", "wOF2\0\1\0\0"sv, "font/woff2"},
      {"a.bin", "GIF89a\1\0"sv, "image/gif"},
      {"a.bin", "\xFF\xD8\xFF\xE0"sv, "image/jpeg"},
      {"a.bin", "RIFF\x10\0\0\0WEBPVP8 "sv, "image/webp"},
      {"a.bin", "%PDF-1.7"sv, "application/pdf"},
      {"a.bin", "\0\0\1\0\1\0"sv, "image/vnd.microsoft.icon"},
      {"a.bin", "\0\0\0\x18" "ftypmp42\0\0\0\0isommp41"sv, "video/mp4"},
      // HTML signatures: leading white space, any case, then a blank or ">".
      {"quorva-dashboard", "<!doctype html><meta charset=utf-8>"sv, "text/html"},
      {"index.json", " \t\r\n\f<HTML lang=de>"sv, "text/html"},
      {"a.js", "<b>bold</b>"sv, "text/html"},
      {"a.js", "<!-- note -->"sv, "text/html"},
      {"a.js", "<br/>"sv, "text/javascript"},  // "/" ends no tag
      {"a.js", "<bx>"sv, "text/javascript"},
      {"a.js", "<html"sv, "text/javascript"},  // nothing after the tag
      // No signature: the extension decides.
      {"assets/app.js", "/* Quorva */\nconst x = 1;"sv, "text/javascript"},
      {"assets/mod.mjs", "export {}"sv, "text/javascript"},
      {"assets/data.json", "{\"a\":1}"sv, "application/json"},
      {"a.jsonld", "{}"sv, "application/ld+json"},
      {"a.css", "\xEF\xBB\xBF" "body{}"sv, "text/css"},  // a text/plain match counts as none
      {"a.less", "a{}"sv, "text/css"},
      {"a.csv", "a;b"sv, "text/csv"},
      {"a.txt", "hello"sv, "text/plain"},
      {"a.rtf", "{\\rtf1"sv, "application/rtf"},
      {"a.ico", "xx"sv, "image/vnd.microsoft.icon"},
      {"a.bin", "xx"sv, "application/octet-stream"},
      {"a.unknown", "xx"sv, "text/html"},
      {"LICENSE", "MIT"sv, "text/html"},  // no "." at all
      {"a.js", ""sv, "text/javascript"},
      // ".svg" paths skip the signatures.
      {"missing/picture.svg", "<!doctype html>"sv, "image/svg+xml"},
      {"x.svg", "\x89PNG\r\n\x1A\n"sv, "image/svg+xml"},
  };
  // Empty content, as in the last ".js" row, matches no signature and leaves the extension to
  // decide.
  for (const auto& c : cases)
    EXPECT_EQ(response_content_type(c.path, bytes_of(c.content)), c.type) << c.path << " " << c.content;
}

}  // namespace
}  // namespace quorva::assets
