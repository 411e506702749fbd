/*
 * Answers a web-view request for an app-origin address from the embedded table. request_path turns
 * the address into a relative path, and handle_asset_request tries that path and three fallbacks
 * through asset_key and asset_get. It repairs HTML bodies to valid UTF-8 and sets the content type
 * from the requested path and the bytes.
 */
#include "assets/asset_request.hpp"

#include <array>

#include "assets/content_type.hpp"
#include "assets/url_path.hpp"
#include "common/app_origin.hpp"

namespace quorva::assets {
namespace {

constexpr std::string_view root_document = "index.html";

// The request path, as the asset keys and the content type are derived
// from it: no query or fragment, no origin, no trailing "/", percent-decoded,
// no leading "/", and "index.html" for the bare origin.
std::string request_path(std::string_view request_url) {
  std::string_view address = request_url.substr(0, request_url.find_first_of("?#"));
  // An address outside the app origin becomes empty and is therefore answered with the root
  // document.
  address = address.starts_with(app_origin) ? address.substr(app_origin.size())
                                            : std::string_view{};
  // Only one trailing slash is removed: origin + "/docs/" gives "docs", and origin + "/" gives
  // "index.html".
  if (address.ends_with('/')) address.remove_suffix(1);
  std::string path = percent_decode(address);
  if (path.empty()) return std::string(root_document);
  if (path.starts_with('/')) path.erase(0, 1);
  return path;
}

std::vector<std::uint8_t> as_valid_utf8(std::vector<std::uint8_t> bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (is_valid_utf8(view)) return bytes;
  const std::string text = utf8_lossy(view);
  return {text.begin(), text.end()};
}

}  // namespace

AssetResponse handle_asset_request(const FrontendAssets& assets, std::string_view request_url) {
  const std::string path = request_path(request_url);
  AssetResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(app_origin));

  // For path "about" the keys tried are "/about", "/about.html", "/about/index.html" and
  // "/index.html"; the first one present and decompressible wins.
  const std::array<std::string, 4> tries = {path, path + ".html", path + "/index.html",
                                            std::string(root_document)};
  for (const std::string& attempt : tries) {
    const std::string key = asset_key(attempt);
    auto bytes = asset_get(assets, key);
    if (!bytes) continue;
    response.body = key.ends_with(".html") ? as_valid_utf8(std::move(*bytes)) : std::move(*bytes);
    // The type comes from the requested path, not the key that matched, so "about" served from
    // "/about.html" relies on sniffing and then on the default for an unknown extension.
    response.headers.emplace_back("Content-Type",
                                  std::string(response_content_type(path, response.body)));
    return response;
  }

  // Reached only when even the root document is missing or every lookup failed to decompress.
  response.status = 500;
  response.headers.emplace_back("Content-Type", "text/plain");
  const std::string message = "asset not found: " + path;
  response.body.assign(message.begin(), message.end());
  return response;
}

}  // namespace quorva::assets
