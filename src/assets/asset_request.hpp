// How a request of the web view to the app's own origin is answered from the
// embedded table. Pure: plain data in, plain data out, safe on any thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/frontend_assets.hpp"

namespace quorva::assets {

struct AssetResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// request_url is the full address, e.g. "quorva://localhost/assets/logo.png?x#y".
// A path missing from the table is answered with the root document; only
// when that is missing too is the answer 500 "asset not found: <path>".
AssetResponse handle_asset_request(const FrontendAssets& assets, std::string_view request_url);

}  // namespace quorva::assets
