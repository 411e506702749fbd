// Only the Lagerhain backend may be reached through the proxy.
#pragma once
#include <string_view>

namespace quorva::proxy {

// The backend origin followed by "/", compared byte for byte: no case folding,
// so no other scheme, host or port passes.
bool is_backend_url(std::string_view url);

}  // namespace quorva::proxy
