/*
 * Builds ICO files in memory, a directory followed by 32-bit bitmap images, and checks decode_ico.
 * It must pick an image by size, turn bottom-up blue-green-red-alpha rows into top-down
 * red-green-blue-alpha, take transparency from the AND mask only when no alpha is set, and give no
 * icon for damaged or monochrome files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/window_icon.hpp"

using namespace quorva::app;

namespace {

// Little-endian, as ICO and bitmap headers store their numbers; put32 writes the low half first.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(v & 0xff);
  b.push_back((v >> 8) & 0xff);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

// One 32-bit image of `n` x `n` pixels: `bgra` bottom-up as stored, then the AND mask rows.
std::vector<std::uint8_t> bitmap(int n, const std::vector<std::uint8_t>& bgra, const std::vector<std::uint8_t>& mask,
                                 std::uint16_t bits = 32) {
  // A 40-byte bitmap info header: size, width, a height doubled because colour rows and mask rows
  // are counted together, one plane, the bit count, then six zeroed fields.
  std::vector<std::uint8_t> b;
  put32(b, 40);
  put32(b, n);
  put32(b, 2 * n);
  put16(b, 1);
  put16(b, bits);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  b.insert(b.end(), bgra.begin(), bgra.end());
  b.insert(b.end(), mask.begin(), mask.end());
  return b;
}

std::vector<std::uint8_t> ico(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& images) {
  std::vector<std::uint8_t> out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<std::uint32_t>(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image: one image starts at
  // 22, two at 38.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& [n, data] : images) {
    out.push_back(static_cast<std::uint8_t>(n % 256));
    out.push_back(static_cast<std::uint8_t>(n % 256));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(data.size());
  }
  for (const auto& [n, data] : images) out.insert(out.end(), data.begin(), data.end());
  return out;
}

// 2 x 2 pixels; the mask row is padded to 4 bytes. Bottom row first.
const std::vector<std::uint8_t> zero_alpha = {
    1, 2, 3, 0,    4, 5, 6, 0,     // bottom row
    7, 8, 9, 0,    10, 11, 12, 0,  // top row
};
// Each mask row is one byte padded to four; the high bit of the first byte marks the leftmost
// pixel of the bottom row.
const std::vector<std::uint8_t> mask_bottom_left_transparent = {0x80, 0, 0, 0, 0x00, 0, 0, 0};

}  // namespace

TEST(WindowIcon, TakesTransparencyFromTheMaskWhenEveryAlphaIsZero) {
  auto icon = decode_ico(ico({{2, bitmap(2, zero_alpha, mask_bottom_left_transparent)}}), 2);
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon.value().width, 2u);
  EXPECT_EQ(icon.value().height, 2u);
  // Rows top-down, red-green-blue-alpha; the mask's bottom-left pixel is transparent.
  const std::vector<std::uint8_t> want = {9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 0, 6, 5, 4, 255};
  // The top row comes from the second stored row: blue 7, green 8, red 9 becomes 9, 8, 7, with
  // alpha 255 wherever the mask bit is clear.
  EXPECT_EQ(icon.value().rgba, want);
}

TEST(WindowIcon, KeepsItsOwnAlphaWhenAnyAlphaIsSet) {
  std::vector<std::uint8_t> pixels = zero_alpha;
  pixels[3] = 128;
  auto icon = decode_ico(ico({{2, bitmap(2, pixels, mask_bottom_left_transparent)}}), 2);
  ASSERT_TRUE(icon);
  // Only the bottom-left pixel has alpha 128; the others keep their stored 0 and the mask is
  // ignored.
  const std::vector<std::uint8_t> want = {9, 8, 7, 0, 12, 11, 10, 0, 3, 2, 1, 128, 6, 5, 4, 0};
  EXPECT_EQ(icon.value().rgba, want);
}

TEST(WindowIcon, PicksTheRequestedSizeOrTheNextLarger) {
  auto image = [](int n) {
    // Mask rows are padded to 32 bits: for n = 4 that is 4 bytes a row, 16 bytes in all.
    return bitmap(n, std::vector<std::uint8_t>(static_cast<std::size_t>(n * n * 4), 255),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(((n + 31) / 32) * 4 * n), 0));
  };
  const auto file = ico({{1, image(1)}, {4, image(4)}, {2, image(2)}});
  EXPECT_EQ(decode_ico(file, 2).value().width, 2u);
  // There is no 3-pixel image, so the next larger, 4, is chosen; at 32 nothing is larger and the
  // 4-pixel image is still returned.
  EXPECT_EQ(decode_ico(file, 3).value().width, 4u);
  EXPECT_EQ(decode_ico(file, 32).value().width, 4u);
  // Sizes of zero or below fall back to 32.
  EXPECT_EQ(icon_size_or_default(0), 32);
  EXPECT_EQ(icon_size_or_default(-5), 32);
  EXPECT_EQ(icon_size_or_default(48), 48);
}

TEST(WindowIcon, BrokenIconsGiveNoIcon) {
  const auto good = ico({{2, bitmap(2, zero_alpha, mask_bottom_left_transparent)}});
  auto truncated = good;
  // The single image is 64 bytes (40 header, 16 pixels, 8 mask), so cutting 20 leaves its data
  // short.
  truncated.resize(good.size() - 20);
  auto monochrome = ico({{2, bitmap(2, zero_alpha, mask_bottom_left_transparent, 0)}});
  const std::vector<std::vector<std::uint8_t>> broken = {{}, {0, 0, 1, 0}, truncated, monochrome,
                                                         std::vector<std::uint8_t>(good.begin(), good.begin() + 10)};
  for (const auto& file : broken) EXPECT_FALSE(decode_ico(file, 2));
  EXPECT_EQ(decode_ico(monochrome, 2).error(), "monochrome icons are not supported");
}
