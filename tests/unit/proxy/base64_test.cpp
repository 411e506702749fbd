/*
 * Checks base64 against known vectors and against a plain encoder. The plain encoder packs each
 * three bytes into 24 bits and writes four 6-bit letters. When one or two bytes are left over, it
 * pads the output with "=".
 */
#include "proxy/base64.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quorva::proxy {
namespace {

// Plain 6-bit encoder to hold the fast one against.
std::string reference(const std::string& in) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // For example "foo" is 0x666F6F, which splits into the indices 25, 38, 61 and 47 and so gives
  // "Zm9v".
  for (; i + 3 <= in.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                 static_cast<unsigned char>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += a[(v >> s) & 63];
  }
  // One leftover byte gives two letters and "==". "f" (0x66) gives the indices 25 and 32, which is
  // "Zg==".
  if (in.size() - i == 1) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += {a[v >> 18], a[(v >> 12) & 63], '=', '='};
  } else if (in.size() - i == 2) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8;
    out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
  }
  return out;
}

TEST(Base64, KnownVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"A", "QQ=="},
      {std::string("\xff\xfe\xfd", 3), "//79"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(base64(in), out) << in;
}

TEST(Base64, MatchesThePlainEncoderForEveryLengthAndByte) {
  std::mt19937 rng(42);
  // Lengths 0 to 199 cover every remainder modulo 3 many times with random bytes.
  for (std::size_t n = 0; n < 200; ++n) {
    std::string in(n, '\0');
    for (auto& c : in) c = static_cast<char>(rng());
    EXPECT_EQ(base64(in), reference(in)) << "length " << n;
  }
  std::string all;
  // There are 768 bytes and 256 leaves remainder 1 modulo 3, so each byte value falls once on each
  // of the three positions in a group.
  for (int i = 0; i < 256 * 3; ++i) all.push_back(static_cast<char>(i % 256));
  EXPECT_EQ(base64(all), reference(all));
}

}  // namespace
}  // namespace quorva::proxy
