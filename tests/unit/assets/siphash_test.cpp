#include "assets/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quorva::assets {
namespace {

// Key bytes 00..0f and messages 00..(n-1), as in the reference vectors.
constexpr std::uint64_t k0 = 0x0706050403020100ULL;
constexpr std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;

std::string message(std::size_t length) {
  std::string m;
  for (std::size_t i = 0; i < length; ++i) m.push_back(static_cast<char>(i));
  return m;
}

// The 16-byte tag: both words little-endian, h1 first.
std::string tag_hex(const SipHash128& h) {
  std::string hex;
  for (const std::uint64_t word : {h.h1, h.h2})
    for (int i = 0; i < 8; ++i) {
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xff));
      hex += byte;
    }
  return hex;
}

// The published SipHash-2-4 128-bit reference vectors (vectors_sip128) for
// message lengths 0..63.
constexpr const char* sip24_128[64] = {
    "a3817f04ba25a8e66df67214c7550293", "da87c1d86b99af44347659119b22fc45",
    "8177228da4a45dc7fca38bdef60affe4", "9c70b60c5267a94e5f33b6b02985ed51",
    "f88164c12d9c8faf7d0f6e7c7bcd5579", "1368875980776f8854527a07690e9627",
    "14eeca338b208613485ea0308fd7a15e", "a1f1ebbed8dbc153c0b84aa61ff08239",
    "3b62a9ba6258f5610f83e264f31497b4", "264499060ad9baabc47f8b02bb6d71ed",
    "00110dc378146956c95447d3f3d0fbba", "0151c568386b6677a2b4dc6f81e5dc18",
    "d626b266905ef35882634df68532c125", "9869e247e9c08b10d029934fc4b952f7",
    "31fcefac66d7de9c7ec7485fe4494902", "5493e99933b0a8117e08ec0f97cfc3d9",
    "6ee2a4ca67b054bbfd3315bf85230577", "473d06e8738db89854c066c47ae47740",
    "a426e5e423bf4885294da481feaef723", "78017731cf65fab074d5208952512eb1",
    "9e25fc833f2290733e9344a5e83839eb", "568e495abe525a218a2214cd3e071d12",
    "4a29b54552d16b9a469c10528eff0aae", "c9d184ddd5a9f5e0cf8ce29a9abf691c",
    "2db479ae78bd50d8882a8a178a6132ad", "8ece5f042d5e447b5051b9eacb8d8f6f",
    "9c0b53b4b3c307e87eaee08678141f66", "abf248af69a6eae4bfd3eb2f129eeb94",
    "0664da1668574b88b935f3027358aef4", "aa4b9dc4bf337de90cd4fd3c467c6ab7",
    "ea5c7f471faf6bde2b1ad7d4686d2287", "2939b0183223fafc1723de4f52c43d35",
    "7c3956ca5eeafc3e363e9d556546eb68", "77c6077146f01c32b6b69d5f4ea9ffcf",
    "37a6986cb8847edf0925f0f1309b54de", "a705f0e69da9a8f907241a2e923c8cc8",
    "3dc47d1f29c448461e9e76ed904f6711", "0d62bf01e6fc0e1a0d3c4751c5d3692b",
    "8c03468bca7c669ee4fd5e084bbee7b5", "528a5bb93baf2c9c4473cce5d0d22bd9",
    "df6a301e95c95dad97ae0cc8c6913bd8", "801189902c857f39e73591285e70b6db",
    "e617346ac9c231bb3650ae34ccca0c5b", "27d93437efb721aa401821dcec5adf89",
    "89237d9ded9c5e78d8b1c9b166cc7342", "4a6d8091bf5e7d651189fa94a250b14c",
    "0e33f96055e7ae893ffc0e3dcf492902", "e61c432b720b19d18ec8d84bdc63151b",
    "f7e5aef549f782cf379055a608269b16", "438d030fd0b7a54fa837f2ad201a6403",
    "a590d3ee4fbf04e3247e0d27f286423f", "5fe2c1a172fe93c4b15cd37caef9f538",
    "2c97325cbd06b36eb2133dd08b3a017c", "92c814227a6bca949ff0659f002ad39e",
    "dce850110bd8328cfbd50841d6911d87", "67f14984c7da791248e32bb5922583da",
    "1938f2cf72d54ee97e94166fa91d2a36", "74481e9646ed49fe0f6224301604698e",
    "57fca5de98a9d6d8006438d0583d8a1d", "9fecde1cefdc1cbed4763674d9575359",
    "e3040c00eb28f15366ca73cbd872e740", "7697009a6a831dfecca91c5993670f7a",
    "5853542321f567a005d547a4f04759bd", "5150d1772f50834a503e069a973fbd7c",
};

TEST(SipHash, MatchesPublishedSipHash24Vectors) {
  for (std::size_t n = 0; n < 64; ++n)
    EXPECT_EQ(tag_hex(siphash128(k0, k1, message(n), 2, 4)), sip24_128[n]) << "length " << n;
}

// SipHash-1-3 with 128-bit output has no published vector file; these were
// computed with this independent Python reference, which reproduces the
// published 2-4 vectors above (e.g. lengths 0 and 63) before giving these:
//
//   M = (1 << 64) - 1
//   def rotl(x, b): return ((x << b) | (x >> (64 - b))) & M
//   def sip128(key, msg, c, d):
//       k0 = int.from_bytes(key[:8], 'little'); k1 = int.from_bytes(key[8:], 'little')
//       v = [k0 ^ 0x736f6d6570736575, k1 ^ 0x646f72616e646f6d ^ 0xee,
//            k0 ^ 0x6c7967656e657261, k1 ^ 0x7465646279746573]
//       def sipround():
//           v[0] = (v[0] + v[1]) & M; v[1] = rotl(v[1], 13) ^ v[0]; v[0] = rotl(v[0], 32)
//           v[2] = (v[2] + v[3]) & M; v[3] = rotl(v[3], 16) ^ v[2]
//           v[0] = (v[0] + v[3]) & M; v[3] = rotl(v[3], 21) ^ v[0]
//           v[2] = (v[2] + v[1]) & M; v[1] = rotl(v[1], 17) ^ v[2]; v[2] = rotl(v[2], 32)
//       tail = len(msg) % 8
//       blocks = [msg[i:i + 8] for i in range(0, len(msg) - tail, 8)]
//       blocks.append(msg[len(msg) - tail:] + bytes(7 - tail) + bytes([len(msg) & 0xff]))
//       for b in blocks:
//           m = int.from_bytes(b, 'little'); v[3] ^= m
//           for _ in range(c): sipround()
//           v[0] ^= m
//       v[2] ^= 0xee
//       for _ in range(d): sipround()
//       out = (v[0] ^ v[1] ^ v[2] ^ v[3]).to_bytes(8, 'little')
//       v[1] ^= 0xdd
//       for _ in range(d): sipround()
//       return out + (v[0] ^ v[1] ^ v[2] ^ v[3]).to_bytes(8, 'little')
//
//   sip128(bytes(range(16)), bytes(range(n)), 1, 3).hex()
TEST(SipHash, MatchesReferenceSipHash13Vectors) {
  const struct {
    std::size_t length;
    const char* tag;
  } cases[] = {
      {0, "e77ebcb22788a5befd62db6add303001"},  {1, "fc6f370460d3eda85e0573cc2b2ff063"},
      {7, "1084b923f2aae0c3a62f2ec80848ab77"},  {8, "aa12fee1d5e3dab4724f16ab35f9c799"},
      {9, "81ddb8042cf33994f4720e0094137c42"},  {15, "c17e5505b2bd526c2921cdec1e7e0109"},
      {16, "d0a8d95715518eebb513b0f83d9e1793"}, {63, "4c5800e34efe426f079f6b0aa75260ad"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tag_hex(siphash13_128(k0, k1, message(c.length))), c.tag) << "length " << c.length;
}

// The table's form: first key word 0, second the table's hash key.
//   sip128(bytes(8) + (0x0123456789abcdef).to_bytes(8, 'little'), b'/index.html', 1, 3)
TEST(SipHash, TableKeyForm) {
  EXPECT_EQ(tag_hex(siphash13_128(0, 0x0123456789abcdefULL, "/index.html")),
            "6f64ce39a2ec0b1fb664c9ddd8a7d150");
}

}  // namespace
}  // namespace quorva::assets
