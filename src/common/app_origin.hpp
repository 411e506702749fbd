// The application's own origin: a custom URI scheme whose host is "localhost",
// so the page can tell its own addresses from outside ones by the host alone.
#pragma once
#include <string_view>

namespace quorva {
inline constexpr std::string_view app_scheme = "quorva";
inline constexpr std::string_view app_origin = "quorva://localhost";
}  // namespace quorva
