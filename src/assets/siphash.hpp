// SipHash-c-d with its 128-bit output form. The embedded file table hashes
// its paths with SipHash-1-3; the round counts are parameters so the
// published SipHash-2-4 reference vectors check the same code. Inline so the
// table's fixed 1-3 rounds unroll at the lookup.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace quorva::assets {

// The two 64-bit output words; their little-endian bytes, h1 first, are the
// 16-byte tag of the reference implementation.
struct SipHash128 {
  std::uint64_t h1;
  std::uint64_t h2;
  bool operator==(const SipHash128&) const = default;
};

namespace siphash_detail {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  template <class Count>
  void rounds(Count n) {
    for (int i = 0; i < n; ++i) round();
  }

  template <class Count>
  void compress(std::uint64_t m, Count n) {
    v3 ^= m;
    rounds(n);
    v0 ^= m;
  }

  std::uint64_t word() const { return v0 ^ v1 ^ v2 ^ v3; }
};

inline std::uint64_t load_le64(const char* p) {
  std::uint64_t m;
  std::memcpy(&m, p, 8);
  if constexpr (std::endian::native == std::endian::big) m = __builtin_bswap64(m);
  return m;
}

// Count is int, or an integral_constant when the rounds are fixed.
template <class C, class D>
SipHash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::string_view data, C c, D d) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL ^ 0xee,
          k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};

  const std::size_t full = data.size() & ~std::size_t{7};
  for (std::size_t i = 0; i < full; i += 8) s.compress(load_le64(data.data() + i), c);

  std::uint64_t last = static_cast<std::uint64_t>(data.size()) << 56;
  for (std::size_t i = full; i < data.size(); ++i)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * (i - full));
  s.compress(last, c);

  s.v2 ^= 0xee;
  s.rounds(d);
  const std::uint64_t h1 = s.word();
  s.v1 ^= 0xdd;
  s.rounds(d);
  return {h1, s.word()};
}

}  // namespace siphash_detail

inline SipHash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::string_view data,
                             int compression_rounds, int finalization_rounds) {
  return siphash_detail::siphash128(k0, k1, data, compression_rounds, finalization_rounds);
}

inline SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  return siphash_detail::siphash128(k0, k1, data, std::integral_constant<int, 1>{},
                                    std::integral_constant<int, 3>{});
}

}  // namespace quorva::assets
