#include "assets/asset_request.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "assets/embedded_assets.hpp"
#include "common/app_origin.hpp"
#include "fixture_table.hpp"

namespace quorva::assets {
namespace {

using testing::FixtureFile;
using testing::FixtureTable;
using Headers = std::vector<std::pair<std::string, std::string>>;

const std::string origin(app_origin);
const std::string png_stand_in = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + "pixels";

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Every response carries these two headers in this order, so whole header lists can be compared.
Headers headers_for(std::string type) {
  return {{"Access-Control-Allow-Origin", origin}, {"Content-Type", std::move(type)}};
}

// The real table, or, while some front-end files are not written yet, the
// real files plus small stand-ins for the missing ones.
struct Subject {
  // Owns the fixture when one is used; assets points into it, and the unique_ptr keeps the table's
  // address fixed when the Subject is returned or moved.
  std::unique_ptr<FixtureTable> fixture;
  FrontendAssets assets;
  std::string png;  // an image in /assets/ whose name has a "-"
};

Subject subject() {
  const FrontendAssets real = embedded_frontend_assets();
  std::string png;
  for (const AssetEntry& e : asset_list(real))
    if (e.path.starts_with("/assets/") && e.path.ends_with(".png") &&
        e.path.find('-') != std::string_view::npos && png.empty())
      png = e.path;
  const bool has_dashboard = asset_find(real, "/quorva-dashboard/index.html") != nullptr;
  if (!png.empty() && has_dashboard) return {nullptr, real, png};

  std::vector<FixtureFile> files;
  for (const AssetEntry& e : asset_list(real))
    files.push_back({std::string(e.path), text(*asset_get(real, e.path))});
  if (!has_dashboard)
    files.push_back({"/quorva-dashboard/index.html", "<!doctype html><title>Quorva</title>"});
  if (png.empty()) files.push_back({png = "/assets/logo-mark-white.png", png_stand_in});
  auto fixture = std::make_unique<FixtureTable>(std::move(files));
  const FrontendAssets assets = fixture->assets();
  return {std::move(fixture), assets, png};
}

TEST(AssetRequest, HowRequestsResolve) {
  const Subject s = subject();
  std::string hyphens_encoded;
  // Writing each "-" as %2D checks that escapes are decoded before lookup: /assets/a-b.png is
  // requested as /assets/a%2Db.png.
  for (const char c : s.png) hyphens_encoded += c == '-' ? std::string("%2D") : std::string(1, c);

  const struct {
    std::string url, key, type;
  } cases[] = {
      {origin + "/", "/index.html", "text/html"},
      {origin, "/index.html", "text/html"},
      {origin + "/index.html", "/index.html", "text/html"},
      {origin + "/quorva-dashboard/", "/quorva-dashboard/index.html", "text/html"},
      {origin + "/quorva-dashboard", "/quorva-dashboard/index.html", "text/html"},
      {origin + "/quorva-dashboard/index.html", "/quorva-dashboard/index.html", "text/html"},
      {origin + "/./quorva-dashboard//index.html", "/quorva-dashboard/index.html", "text/html"},
      {origin + "/quorva-dashboard\\index.html", "/quorva-dashboard/index.html", "text/html"},
      {origin + s.png, s.png, "image/png"},
      {origin + s.png + "?v=3&x=/y", s.png, "image/png"},
      {origin + s.png + "#top", s.png, "image/png"},
      {origin + s.png + "/", s.png, "image/png"},
      {origin + hyphens_encoded, s.png, "image/png"},
      // Not in the table: the root document, typed by its signature...
      {origin + "/no/such/page", "/index.html", "text/html"},
      {origin + "/no/such/page.png?x", "/index.html", "text/html"},
      // ...except for ".svg" paths, which skip the signatures.
      {origin + "/no/such/picture.svg", "/index.html", "image/svg+xml"},
      // Keys are compared byte for byte; ".." is never resolved.
      {origin + "/QUORVA-DASHBOARD/", "/index.html", "text/html"},
      {origin + "/index.html/../quorva-dashboard/index.html", "/index.html", "text/html"},
      // Another origin's address has no path at all.
      {"https://example.com/quorva-dashboard/index.html", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
  };
  // Every case, whether found or falling back, must answer 200 with the body of the expected key's
  // entry.
  for (const auto& c : cases) {
    const AssetResponse r = handle_asset_request(s.assets, c.url);
    EXPECT_EQ(r.status, 200) << c.url;
    EXPECT_EQ(r.headers, headers_for(c.type)) << c.url;
    EXPECT_EQ(text(r.body), text(*asset_get(s.assets, c.key))) << c.url;
  }
}

TEST(AssetRequest, EveryEmbeddedFileIsServedWithItsType) {
  const FrontendAssets assets = embedded_frontend_assets();
  const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html"},        {".png", "image/png"}, {".js", "text/javascript"},
      {".json", "application/json"}, {".css", "text/css"},  {".woff", "application/font-woff"},
      {".woff2", "font/woff2"},      {".txt", "text/plain"},
  };
  // The display face ships with the program, its licence beside it.
  for (const char* weight : {"400", "700", "800"})
    EXPECT_NE(asset_find(assets, "/quorva-dashboard/fonts/unbounded-latin-" + std::string(weight) + "-normal.woff2"),
              nullptr) << weight;
  EXPECT_NE(asset_find(assets, "/quorva-dashboard/fonts/OFL.txt"), nullptr);
  for (const AssetEntry& e : asset_list(assets)) {
    // A "%" in the URL would be decoded as an escape, so the request would not name this key.
    if (e.path.find('%') != std::string_view::npos) continue;
    const AssetResponse r = handle_asset_request(assets, origin + std::string(e.path));
    EXPECT_EQ(r.status, 200) << e.path;
    EXPECT_EQ(text(r.body), text(*asset_get(assets, e.path))) << e.path;
    // Only the listed extensions have their type checked; ".woff2" paths do not end in ".woff", so
    // each path matches at most one row.
    for (const auto& [extension, type] : types)
      if (e.path.ends_with(extension)) {
        EXPECT_EQ(r.headers, headers_for(std::string(type))) << e.path;
      }
  }
}

TEST(AssetRequest, FixtureTables) {
  // The root document ends in a byte that is not valid UTF-8, so the HTML rewrite shows in the
  // body; the tamper drops the last byte of broken.js's stream so that stream no longer decodes.
  const FixtureTable plain_root({{"/index.html", "just words\xFF"},
                                 {"/page.html", "more words"},
                                 {"/data.bin", "\xFF\xFE\xFD"},
                                 {"/broken.js", "const a = 1;"}},
                                [](const std::string& path, std::string& stream) {
                                  if (path == "/broken.js") stream.pop_back();
                                });
  const FixtureTable no_root(std::vector<FixtureFile>{{"/app.js", "x"}});
  // Clearing the stream leaves /index.html listed in the table but undecodable, which counts as
  // missing.
  const FixtureTable broken_root(std::vector<FixtureFile>{{"/index.html", "<!doctype html>"}},
                                 [](const std::string&, std::string& stream) { stream.clear(); });
  const struct {
    const FixtureTable& table;
    std::string url;
    int status;
    std::string type, body;
  } cases[] = {
      // HTML is re-written as valid UTF-8; other files are served as stored.
      {plain_root, origin + "/", 200, "text/html", "just words\xEF\xBF\xBD"},
      {plain_root, origin + "/data.bin", 200, "application/octet-stream", "\xFF\xFE\xFD"},
      // The requested path decides the type, not the key that hit.
      {plain_root, origin + "/page", 200, "text/html", "more words"},
      {plain_root, origin + "/missing.json", 200, "application/json", "just words\xEF\xBF\xBD"},
      {plain_root, origin + "/broken.js", 200, "text/javascript", "just words\xEF\xBF\xBD"},
      // Without a root document there is nothing to fall back on.
      {no_root, origin + "/nothing/here/?q=1", 500, "text/plain", "asset not found: nothing/here"},
      {no_root, origin + "/", 500, "text/plain", "asset not found: index.html"},
      {no_root, origin + "/a%2Fb%FF", 500, "text/plain", "asset not found: a/b\xEF\xBF\xBD"},
      {broken_root, origin + "/index.html", 500, "text/plain", "asset not found: index.html"},
      {no_root, origin + "/app.js", 200, "text/javascript", "x"},
  };
  // Each case checks status, headers and body; 500 answers are typed text/plain and name the path
  // without its leading "/", query or trailing "/".
  for (const auto& c : cases) {
    const AssetResponse r = handle_asset_request(c.table.assets(), c.url);
    EXPECT_EQ(r.status, c.status) << c.url;
    EXPECT_EQ(r.headers, headers_for(c.type)) << c.url;
    EXPECT_EQ(text(r.body), c.body) << c.url;
  }
}

}  // namespace
}  // namespace quorva::assets
