// Base64, standard alphabet, padded with "=".
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quorva::proxy {

constexpr std::size_t base64_size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// Writes exactly base64_size(size) characters to `out`.
void base64_encode(const unsigned char* data, std::size_t size, char* out);

std::string base64(std::string_view bytes);

}  // namespace quorva::proxy
