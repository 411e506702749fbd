/*
 * Finds the inline scripts of an HTML text and produces the CSP source expression for each one.
 * `inline_scripts` scans for `<script` tags case-insensitively and returns views into the caller's
 * text, so that text must outlive the result. `csp_sha256` hashes one script with SHA-256 and
 * encodes it in base64.
 */
#include "inline_scripts.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>

namespace {

// A `from` past the end is clamped to the end, so the search then finds nothing and returns npos.
std::size_t find_ignoring_case(std::string_view text, std::string_view needle, std::size_t from) {
  const auto it = std::search(text.begin() + std::min(from, text.size()), text.end(),
                              needle.begin(), needle.end(), [](char a, char b) {
                                return std::tolower(static_cast<unsigned char>(a)) ==
                                       std::tolower(static_cast<unsigned char>(b));
                              });
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

// An attribute counts only when `src` follows whitespace and is followed by optional spaces and
// '='. So `<script src = "a.js">` counts, while `data-src=` does not, because '-' precedes it.
bool has_src_attribute(std::string_view tag) {
  for (std::size_t at = find_ignoring_case(tag, "src", 0); at != std::string_view::npos;
       at = find_ignoring_case(tag, "src", at + 1)) {
    const char before = tag[at - 1];
    std::size_t after = at + 3;
    while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) ++after;
    if (std::isspace(static_cast<unsigned char>(before)) && after < tag.size() && tag[after] == '=')
      return true;
  }
  return false;
}

}  // namespace

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t at = 0;
  while ((at = find_ignoring_case(html, "<script", at)) != std::string_view::npos) {
    const std::size_t tag_end = html.find('>', at);
    // An unclosed tag or a missing `</script` ends the scan, and any scripts found so far are
    // kept.
    if (tag_end == std::string_view::npos) break;
    const std::size_t close = find_ignoring_case(html, "</script", tag_end + 1);
    if (close == std::string_view::npos) break;
    if (!has_src_attribute(html.substr(at, tag_end - at)))
      scripts.push_back(html.substr(tag_end + 1, close - tag_end - 1));
    // Scanning resumes after the closing tag, so script text is never searched for tags.
    at = close + 1;
  }
  return scripts;
}

std::string csp_sha256(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // Base64 of the 32-byte digest takes 4 × 11 = 44 characters, plus one byte for the NUL that
  // `EVP_EncodeBlock` writes.
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), length) + "'";
}
