// The default window icon, decoded from the compiled-in .ico file.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.hpp"

namespace quorva::app {

struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // red-green-blue-alpha, rows top-down
};

// Decodes the image of an .ico file that is `size` x `size` pixels (the
// closest larger one, else the largest). Only 32-bit bitmap images are read:
// when every alpha byte is 0 the transparency comes from the mask.
Result<WindowIcon> decode_ico(std::span<const std::uint8_t> ico, int size);

// The icon size the desktop asks for; a value below 1 counts as 32.
int icon_size_or_default(int metric);

// The compiled-in icon at the system icon size; nothing when it cannot be read.
std::optional<WindowIcon> load_default_window_icon();

}  // namespace quorva::app
