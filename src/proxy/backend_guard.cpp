/*
 * Accepts a URL only if it begins with the configured backend origin plus "/", a prefix built once
 * on first call.
 */
#include "proxy/backend_guard.hpp"

#include <string>

#include "build_settings.hpp"

namespace quorva::proxy {

bool is_backend_url(std::string_view url) {
  static const std::string prefix = std::string(quorva::settings::backend_origin) + "/";
  return url.size() >= prefix.size() && url.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace quorva::proxy
