// The application's own origin: a custom URI scheme whose host is "localhost",
// so the page can tell its own addresses from outside ones by the host alone.
// The build sets it (cmake/settings.cmake); the shell's page scripts get the same.
#pragma once
#include <cstddef>
#include <string_view>

#include "build_settings.hpp"

namespace quorva {
inline constexpr std::string_view app_scheme = settings::app_scheme;
inline constexpr std::string_view app_origin = settings::app_origin;

// Whether `uri` is an address of the application itself: its origin exactly
// as written above. Another host, port or spelling under the same scheme
// ("localhost.", "LOCALHOST", ":80", "%2e") is not the application.
inline bool is_app_address(std::string_view uri) {
  if (!uri.starts_with(app_origin)) return false;
  const std::string_view rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// Whether `uri` uses the application's scheme at all, in any spelling.
inline bool has_app_scheme(std::string_view uri) {
  if (uri.size() <= app_scheme.size() || uri[app_scheme.size()] != ':') return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < app_scheme.size(); ++i)
    if (lower(uri[i]) != lower(app_scheme[i])) return false;
  return true;
}
}  // namespace quorva
