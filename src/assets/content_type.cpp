/*
 * Picks a response's content type from its leading bytes and its path. sniff_content_type checks,
 * in order, HTML start tags and an XML declaration after leading whitespace, the fixed signature
 * table on the raw bytes, and an MP4 file-type box. response_content_type takes that result unless
 * it is plain text or the path is an SVG; otherwise it looks the extension up in a small table.
 */
#include "assets/content_type.hpp"

#include <array>

namespace quorva::assets {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool is_leading_space(std::uint8_t b) {
  return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

// Only ASCII letters are folded, so no multi-byte character can match a tag.
std::uint8_t ascii_upper(std::uint8_t b) { return (b >= 'a' && b <= 'z') ? b - 32 : b; }

Bytes skip_leading_space(Bytes bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && is_leading_space(bytes[i])) ++i;
  return bytes.subspan(i);
}

// Tags that mark a document as HTML when followed by a blank or ">".
constexpr std::array<std::string_view, 17> html_tags = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",   "<DIV",  "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",    "<BODY",   "<BR",   "<P",    "<!--"};

bool starts_with_html_tag(Bytes bytes) {
  const Bytes text = skip_leading_space(bytes);
  for (const std::string_view tag : html_tags) {
    // A tag needs at least one byte after it, because that byte must be a blank or ">"; "<p>"
    // matches "<P", but a bare "<p" does not.
    if (text.size() <= tag.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < tag.size() && same; ++i)
      same = ascii_upper(text[i]) == static_cast<std::uint8_t>(tag[i]);
    const std::uint8_t after = text[tag.size()];
    // So "<pre>" does not match "<P", since the byte after the tag is "r".
    if (same && (after == ' ' || after == '>')) return true;
  }
  return false;
}

// A byte pattern; '?' positions listed in `any` match every byte.
struct Signature {
  std::string_view pattern;
  std::string_view type;
  // Empty means every byte must match; otherwise a '?' at a position skips the comparison there,
  // as for the four wildcard positions after "RIFF".
  std::string_view any = {};  // same length as pattern: '?' = any byte
};

using namespace std::string_view_literals;

// Checked in order and the first match wins; unlike the HTML and XML tests, these compare from the
// very first byte without skipping whitespace.
constexpr std::array<Signature, 28> signatures = {{
    {"%PDF-"sv, "application/pdf"},
    {"%!PS-Adobe-"sv, "application/postscript"},
    {"\xFE\xFF"sv, "text/plain"},
    {"\xFF\xFE"sv, "text/plain"},
    {"\xEF\xBB\xBF"sv, "text/plain"},
    {"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    {"\x00\x00\x02\x00"sv, "image/x-icon"},
    {"BM"sv, "image/bmp"},
    {"GIF87a"sv, "image/gif"},
    {"GIF89a"sv, "image/gif"},
    {"RIFF\0\0\0\0WEBPVP"sv, "image/webp", "....????......"},
    {"\x89PNG\r\n\x1A\n"sv, "image/png"},
    {"\xFF\xD8\xFF"sv, "image/jpeg"},
    {"\x1A\x45\xDF\xA3"sv, "video/webm"},
    {"FORM\0\0\0\0AIFF"sv, "audio/aiff", "....????...."},
    {"ID3"sv, "audio/mpeg"},
    {"OggS\0"sv, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, "audio/midi"},
    {"RIFF\0\0\0\0AVI "sv, "video/avi", "....????...."},
    {"RIFF\0\0\0\0WAVE"sv, "audio/wave", "....????...."},
    {"\x00\x01\x00\x00"sv, "font/ttf"},
    {"OTTO"sv, "font/otf"},
    {"ttcf"sv, "font/collection"},
    {"wOFF"sv, "application/font-woff"},
    {"wOF2"sv, "font/woff2"},
    {"\x1F\x8B\x08"sv, "application/x-gzip"},
    {"PK\x03\x04"sv, "application/zip"},
    {"Rar!\x1A\x07\x00"sv, "application/x-rar-compressed"},
}};

bool matches(const Signature& s, Bytes bytes) {
  if (bytes.size() < s.pattern.size()) return false;
  for (std::size_t i = 0; i < s.pattern.size(); ++i) {
    if (!s.any.empty() && s.any[i] == '?') continue;
    if (bytes[i] != static_cast<std::uint8_t>(s.pattern[i])) return false;
  }
  return true;
}

// An ISO base media file ("ftyp" box) whose major or a compatible brand
// begins with "mp4".
bool is_mp4(Bytes bytes) {
  if (bytes.size() < 12) return false;
  // The box size is the big-endian first four bytes; it must be at least 12, fit within the data
  // and be a multiple of 4.
  const std::size_t box = std::size_t{bytes[0]} << 24 | std::size_t{bytes[1]} << 16 |
                          std::size_t{bytes[2]} << 8 | bytes[3];
  if (box < 12 || box > bytes.size() || box % 4 != 0) return false;
  if (bytes[4] != 'f' || bytes[5] != 't' || bytes[6] != 'y' || bytes[7] != 'p') return false;
  auto brand_is_mp4 = [&](std::size_t at) {
    return bytes[at] == 'm' && bytes[at + 1] == 'p' && bytes[at + 2] == '4';
  };
  if (brand_is_mp4(8)) return true;
  // Bytes 12 to 15 are the minor version and are skipped; compatible brands follow in 4-byte steps
  // up to the box end, so a 24-byte box checks offsets 16 and 20.
  for (std::size_t at = 16; at + 4 <= box; at += 4)
    if (brand_is_mp4(at)) return true;
  return false;
}

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array<ExtensionType, 16> extension_types = {{
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
}};

}  // namespace

std::optional<std::string_view> sniff_content_type(Bytes bytes) {
  if (starts_with_html_tag(bytes)) return "text/html";
  const Bytes text = skip_leading_space(bytes);
  // The XML declaration is matched after leading whitespace, like the HTML tags, but
  // case-sensitively.
  if (matches({"<?xml", "text/xml"}, text)) return "text/xml";
  for (const Signature& s : signatures)
    if (matches(s, bytes)) return s.type;
  if (is_mp4(bytes)) return "video/mp4";
  return std::nullopt;
}

std::string_view content_type_for_extension(std::string_view path) {
  // The last dot anywhere in the path is used, so "lib.v2/readme" yields "v2/readme" and, being
  // unknown, "text/html"; extension matching is case-sensitive.
  const std::size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const ExtensionType& e : extension_types)
    if (e.extension == extension) return e.type;
  return "text/html";
}

std::string_view response_content_type(std::string_view path, Bytes bytes) {
  // SVG paths skip sniffing and always get the table's "image/svg+xml"; a plain-text match from
  // the byte-order-mark signatures yields to the extension, so "app.js" still gives
  // "text/javascript".
  if (!path.ends_with(".svg")) {
    const auto sniffed = sniff_content_type(bytes);
    if (sniffed && *sniffed != "text/plain") return *sniffed;
  }
  return content_type_for_extension(path);
}

}  // namespace quorva::assets
