// The application's own origin: a custom URI scheme whose host is "localhost",
// so the page can tell its own addresses from outside ones by the host alone.
// The build sets it (cmake/settings.cmake); the shell's page scripts get the same.
#pragma once
#include <string_view>

#include "build_settings.hpp"

namespace quorva {
inline constexpr std::string_view app_scheme = settings::app_scheme;
inline constexpr std::string_view app_origin = settings::app_origin;
}  // namespace quorva
