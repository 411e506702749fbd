// Content types of served files: first from the bytes' signature, then from
// the requested path's extension.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorva::assets {

// The content type the first matching file signature gives, if any. A match
// that only says "text/plain" (a byte-order mark) is reported as such; the
// caller decides what it is worth.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// By the text after the path's last "." (the whole path without one);
// unknown extensions give "text/html".
std::string_view content_type_for_extension(std::string_view path);

// The content type a response carries: signatures first (not for ".svg"
// paths, and a "text/plain" match counts as none), then the extension.
std::string_view response_content_type(std::string_view path,
                                       std::span<const std::uint8_t> bytes);

}  // namespace quorva::assets
