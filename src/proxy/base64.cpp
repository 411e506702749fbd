/*
 * Encodes bytes as padded standard base64 with a compile-time table that maps each 12-bit group to
 * two output characters. base64 sizes a string with base64_size and lets base64_encode fill it. A
 * fast loop takes 6 bytes per 8-byte big-endian load, a second loop takes 3 bytes at a time, and a
 * last group of one or two bytes is padded with "=". The target must be little-endian, which the
 * static_assert checks.
 */
#include "proxy/base64.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace quorva::proxy {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12 input bits: half the lookups of a 6-bit table.
struct PairTable {
  std::array<std::uint16_t, 4096> pairs{};
  constexpr PairTable() {
    for (unsigned i = 0; i < 4096; ++i) {
      auto hi = static_cast<unsigned char>(kAlphabet[i >> 6]);
      auto lo = static_cast<unsigned char>(kAlphabet[i & 63]);
      pairs[i] = static_cast<std::uint16_t>(hi | (lo << 8));  // little-endian byte order in memory
    }
  }
};
constexpr PairTable kTable;

inline std::uint64_t load_be64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

}  // namespace

void base64_encode(const unsigned char* in, std::size_t size, char* out) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  const auto* t = kTable.pairs.data();
  // 6 bytes in, 8 characters out per round; the 8-byte load needs 2 bytes of slack.
  while (size >= 8) {
    const std::uint64_t v = load_be64(in);
    // Four 12-bit groups come from the top 48 bits of the load; each table entry's two bytes
    // already lie in output order in memory, so one 8-byte copy writes all 8 characters.
    const std::uint64_t chars = std::uint64_t{t[(v >> 52) & 0xfff]} |
                                std::uint64_t{t[(v >> 40) & 0xfff]} << 16 |
                                std::uint64_t{t[(v >> 28) & 0xfff]} << 32 |
                                std::uint64_t{t[(v >> 16) & 0xfff]} << 48;
    std::memcpy(out, &chars, 8);
    in += 6;
    out += 8;
    size -= 6;
  }
  while (size >= 3) {
    const std::uint32_t v = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
    std::memcpy(out, &t[v >> 12], 2);
    std::memcpy(out + 2, &t[v & 0xfff], 2);
    in += 3;
    out += 4;
    size -= 3;
  }
  // Example: a last single byte 0xFF gives indices 63 and 48, then two "=" signs.
  if (size == 1) {
    out[0] = kAlphabet[in[0] >> 2];
    out[1] = kAlphabet[(in[0] & 3) << 4];
    out[2] = '=';
    out[3] = '=';
  } else if (size == 2) {
    out[0] = kAlphabet[in[0] >> 2];
    out[1] = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
    out[2] = kAlphabet[(in[1] & 15) << 2];
    out[3] = '=';
  }
}

std::string base64(std::string_view bytes) {
  std::string out(base64_size(bytes.size()), '\0');
  base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
  return out;
}

}  // namespace quorva::proxy
