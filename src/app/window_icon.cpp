/*
 * Decodes one image of an .ico file into top-down RGBA pixels for a window icon. decode_ico reads
 * the icon directory, keeps the entries whose data lies inside the file and is not PNG, and lets
 * choose pick one by size. It then checks the bitmap header, flips the rows, fills alpha from the
 * AND mask when no pixel has any alpha, and swaps blue and red. load_default_window_icon runs it
 * on the bytes between the two linked-in symbols at the default size and drops any error.
 */
#include "app/window_icon.hpp"

#include <cstring>
#include <string>

extern "C" const std::uint8_t quorva_icon_ico_begin[];
extern "C" const std::uint8_t quorva_icon_ico_end[];

namespace quorva::app {
namespace {

// Little-endian reads; the caller must have checked that the bytes from `at` onward exist.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

struct DirEntry {
  std::uint32_t size;  // width in pixels (0 in the file means 256)
  std::uint32_t bytes, offset;
};

// Picks the entry of exactly `want` pixels, else the smallest larger one, else the largest.
const DirEntry* choose(const std::vector<DirEntry>& entries, std::uint32_t want) {
  const DirEntry* best = nullptr;
  for (const auto& e : entries) {
    if (!best) { best = &e; continue; }
    // Example with sizes 16, 48, 256 and want 32: 16 is taken first, 48 fits where 16 does not and
    // replaces it, 256 fits but is larger than 48, so 48 wins. With want 300 none fits and the
    // largest, 256, is kept.
    const bool e_fits = e.size >= want, best_fits = best->size >= want;
    if (e_fits && (!best_fits || e.size < best->size)) best = &e;
    else if (!e_fits && !best_fits && e.size > best->size) best = &e;
  }
  return best;
}

}  // namespace

int icon_size_or_default(int metric) { return metric < 1 ? 32 : metric; }

Result<WindowIcon> decode_ico(std::span<const std::uint8_t> ico, int size) {
  // A valid file starts with a reserved 0, the type 1 and the image count, six bytes in all, and
  // each directory entry after them is 16 bytes.
  if (ico.size() < 6 || u16(ico, 0) != 0 || u16(ico, 2) != 1) return make_error("not an icon file");
  const std::size_t count = u16(ico, 4);
  if (ico.size() < 6 + count * 16) return make_error("icon directory is truncated");

  std::vector<DirEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + i * 16;
    DirEntry e{ico[at] == 0 ? 256u : ico[at], u32(ico, at + 8), u32(ico, at + 12)};
    // Byte 0 of an entry is the width, bytes 8 and 12 the data size and offset; an entry pointing
    // past the end of the file is dropped instead of failing the whole file.
    if (e.offset > ico.size() || e.bytes > ico.size() - e.offset) continue;
    if (e.bytes >= 4 && std::memcmp(ico.data() + e.offset, "\x89PNG", 4) == 0) continue;  // bitmaps only
    entries.push_back(e);
  }
  const DirEntry* entry = choose(entries, static_cast<std::uint32_t>(size));
  if (!entry) return make_error("no bitmap image in the icon");

  auto image = ico.subspan(entry->offset, entry->bytes);
  if (image.size() < 40) return make_error("bitmap header is truncated");
  const std::uint32_t header = u32(image, 0);
  const auto width = static_cast<std::int32_t>(u32(image, 4));
  // In an icon bitmap the header height covers the colour rows and the mask rows together, so the
  // image is height2 / 2 rows tall; e.g. 64 gives 32 rows.
  const auto height2 = static_cast<std::int32_t>(u32(image, 8));
  const std::uint32_t bits = u16(image, 14);
  if (bits == 0) return make_error("monochrome icons are not supported");
  // Offset 14 is bits per pixel and offset 16 the compression, which must be 0 (uncompressed).
  if (bits != 32 || u32(image, 16) != 0) return make_error("only 32-bit icon bitmaps are supported");
  if (width <= 0 || height2 <= 0 || width > 1024 || height2 / 2 > 1024)
    return make_error("icon size out of range");

  const std::uint32_t w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height2 / 2);
  // Pixel rows start right after the header, whose size is its own first field; 32-bit rows need
  // no padding.
  const std::size_t pixels_at = header, row = std::size_t{w} * 4;
  // Mask rows hold 1 bit per pixel padded to 4 bytes: width 32 gives 4 bytes, width 33 gives 8.
  const std::size_t mask_row = ((w + 31) / 32) * 4;
  if (image.size() < pixels_at + row * h)
    return make_error("bitmap copied " + std::to_string((image.size() - pixels_at) / row) + " of " +
                      std::to_string(h) + " scan lines");

  WindowIcon icon{w, h, std::vector<std::uint8_t>(row * h)};
  // Bitmaps store rows bottom-up; the icon wants them top-down.
  for (std::uint32_t y = 0; y < h; ++y)
    std::memcpy(icon.rgba.data() + y * row, image.data() + pixels_at + (h - 1 - y) * row, row);

  bool any_alpha = false;
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) any_alpha |= icon.rgba[i] != 0;
  const std::size_t mask_at = pixels_at + row * h;
  // The mask is read only when every alpha byte is 0 and the whole mask fits in the image;
  // otherwise alpha stays as stored, so an all-zero alpha without a mask leaves every pixel
  // transparent.
  if (!any_alpha && image.size() >= mask_at + mask_row * h) {
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* mask = image.data() + mask_at + (h - 1 - y) * mask_row;
      for (std::uint32_t x = 0; x < w; ++x) {
        // Mask bits run from the high bit of each byte, and a set bit marks a transparent pixel.
        const bool transparent = mask[x / 8] & (0x80 >> (x % 8));
        icon.rgba[(std::size_t{y} * w + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }
  // Bitmap pixels are stored blue, green, red, alpha; swapping bytes 0 and 2 of each pixel gives
  // the red-green-blue-alpha order WindowIcon holds.
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) std::swap(icon.rgba[i], icon.rgba[i + 2]);
  return icon;
}

std::optional<WindowIcon> load_default_window_icon() {
  // There is no desktop-wide icon metric before the display is open.
  const int size = icon_size_or_default(0);
  std::span<const std::uint8_t> ico(quorva_icon_ico_begin,
                                    static_cast<std::size_t>(quorva_icon_ico_end - quorva_icon_ico_begin));
  auto icon = decode_ico(ico, size);
  if (!icon) return std::nullopt;  // the window simply goes without an icon
  return std::move(icon).value();
}

}  // namespace quorva::app
