// The company app catalogue, its downloads, the tool frame and the guide
// overlay in the real window, with the backend's documents from the local
// HTTPS test server (tests/support/backend-files) under the production host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "support/read_file.hpp"
#include "window/backend_suite.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;
namespace fs = std::filesystem;

namespace {

// Status of every finished load of the web view whose address contains `part`.
struct LoadLog {
  std::mutex lock;
  std::vector<std::pair<std::string, unsigned>> done;

  static void on_finished(WebKitWebResource* resource, gpointer data) {
    auto* log = static_cast<LoadLog*>(data);
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    std::lock_guard<std::mutex> hold(log->lock);
    log->done.emplace_back(webkit_web_resource_get_uri(resource),
                           response ? webkit_uri_response_get_status_code(response) : 0u);
  }
  static void on_started(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer data) {
    g_signal_connect(resource, "finished", G_CALLBACK(on_finished), data);
  }
  unsigned status_of(const std::string& part) {
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& [uri, status] : done)
      if (uri.find(part) != std::string::npos) return status;
    return 0;
  }
};

class CatalogWindow : public BackendSuite {
 protected:
  static void SetUpTestSuite() {
    BackendSuite::SetUpTestSuite();
    g_signal_connect(app_->view, "resource-load-started", G_CALLBACK(LoadLog::on_started), &loads_);
  }

  static inline LoadLog loads_;
};

TEST_F(CatalogWindow, LoadsTheCatalogueFromTheBackendIntoTheSidebarAndTheAppsView) {
  ASSERT_TRUE(wait_for("return WEBQUORVAS.some((r) => r[0] === 'w-atelier');")) << "catalogue not applied";
  const json r = page(R"(
      location.hash = '#apps';
      await new Promise((done) => setTimeout(done, 0));
      return {
        pro: [...document.querySelectorAll('#masterapps a')].map((a) => a.getAttribute('href')),
        macOnly: document.querySelector('#webapps a[title="Nur als macOS-App: herunterladen"]').getAttribute('href'),
        downloads: [...document.querySelectorAll('#webapps a[title^="Herunterladen: "]')].map((a) => a.getAttribute('href')),
        tiles: document.querySelectorAll('#main .qtiles .tile').length,
        cached: JSON.parse(localStorage.getItem('quorva-catalog')).apps.length,
      };)");
  EXPECT_EQ(r["pro"], json({"#tool/w-atelier", "#tool/w-planer"}));
  EXPECT_EQ(r["macOnly"], kLH + "downloads/mac/Quorva%20Studio.zip");
  EXPECT_EQ(r["downloads"][0], kLH + "downloads/plugins/Quorva%20Farbprofile.zip");
  EXPECT_EQ(r["tiles"], 7);
  EXPECT_EQ(r["cached"], 7);
}

TEST_F(CatalogWindow, ShowsAToolFromTheBackendThatReachesNoHostCommandAndReloadsItsFirstAddress) {
  opened_urls().clear();
  page("window.__frames = []; addEventListener('message', (e) => __frames.push(e.data));"
       "location.hash = '#tool/lager'; return true;");
  ASSERT_TRUE(wait_for("return __frames.some((m) => m.calls);")) << page("return __frames;").dump();
  const json report = page("return __frames.find((m) => m.calls);");
  EXPECT_EQ(report["from"], "/tools/lagerbestand-intern-q7x2/");
  EXPECT_EQ(report["bridge"], "undefined");
  EXPECT_EQ(report["calls"][0]["err"], "Command lh_fetch not allowed by ACL");
  EXPECT_EQ(report["calls"][1]["err"], "Command plugin:opener|open_url not allowed by ACL");
  EXPECT_EQ(page("return document.getElementById('crumb').textContent;"), "/ Lagerbestand");

  // The user's click on a link to an outside address inside the tool still goes to the system browser.
  page("__frames.length = 0; document.getElementById('toolFrame').contentWindow.postMessage('where-aussen', '*');"
       "return true;");
  ASSERT_TRUE(wait_for("return __frames.some((m) => m.aussen);"));
  const json link = page("const f = document.getElementById('toolFrame').getBoundingClientRect();"
                         "const a = __frames.find((m) => m.aussen).aussen;"
                         "return { x: Math.round(f.left + a.x), y: Math.round(f.top + a.y) };");
  user_click(app_->view, link["x"].get<int>(), link["y"].get<int>());
  EXPECT_TRUE(gtkshell::spin_until([] { return opened("https://example.org/lieferant"); }, std::chrono::seconds(10)));
  EXPECT_FALSE(opened("https://example.org/probe"));
  EXPECT_EQ(page("return location.pathname + location.hash;"), "/quorva-dashboard/index.html#tool/lager");

  // Navigate inside the frame, then reload: back at the address it was drawn with.
  page("__frames.length = 0; document.getElementById('toolFrame').contentWindow.location = " +
       json(kLH + "tools/lagerbestand-intern-q7x2/zwei.html").dump() + "; return true;");
  ASSERT_TRUE(wait_for("return __frames.some((m) => m.from.endsWith('/zwei.html'));"));
  page("__frames.length = 0; document.querySelector('[data-act=reloadTool]').click(); return true;");
  ASSERT_TRUE(wait_for("return __frames.some((m) => m.from === '/tools/lagerbestand-intern-q7x2/');"));
}

TEST_F(CatalogWindow, OpensTheWebEditionOfACompanyApp) {
  page("window.__frames = []; addEventListener('message', (e) => __frames.push(e.data));"
       "location.hash = '#tool/w-kasse'; return true;");
  ASSERT_TRUE(wait_for("return __frames.some((m) => m.from === '/apps/kasse/');"));
  EXPECT_EQ(page("return document.querySelector('#main .eyebrow').textContent;"), "Quorva Web Apps · Web-Edition");
}

TEST_F(CatalogWindow, OpensTheGuideInTheOverlayOnlyAndClosesItWithEscape) {
  ASSERT_TRUE(wait_for("return WEBQUORVAS.some((r) => r[0] === 'w-kasse' && r[5] === '2.4.1');"));
  page("location.hash = '#apps'; return true;");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-guide=\"w-kasse\"]');"));
  opened_urls().clear();
  page("document.querySelector('[data-guide=\"w-kasse\"]').click(); return true;");
  const std::string guide = kLH + "downloads/Quorva%20Kasse%20-%20Anleitung.pdf";
  ASSERT_TRUE(wait_for("return !!document.querySelector('.ov iframe.guide');"));
  EXPECT_EQ(page("return document.querySelector('.ov iframe.guide').src;"), guide + "#view=FitH");
  EXPECT_TRUE(gtkshell::spin_until([&] { return loads_.status_of("Anleitung.pdf") != 0; }, std::chrono::seconds(15)));
  EXPECT_EQ(loads_.status_of("Anleitung.pdf"), 200u);

  // The overlay's own "new tab" link does reach the browser; by then a second
  // opening by the guide link would have arrived first.
  page("document.querySelector('.ov .bar a.btn').click(); return true;");
  ASSERT_TRUE(gtkshell::spin_until([&] { return opened(guide); }, std::chrono::seconds(10)));
  EXPECT_EQ(opened_urls(), std::vector<std::string>{guide});
  EXPECT_EQ(page("return location.pathname;"), "/quorva-dashboard/index.html");

  page("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); return true;");
  EXPECT_EQ(page("return document.querySelectorAll('.ov').length;"), 0);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// WebKit ignores the "download" attribute on a link to another origin and
// loads the address in the main frame: the shell must save the file instead,
// and never let the backend's answer replace the dashboard.
TEST_F(CatalogWindow, DownloadLinksSaveTheBackendsFileAndTheDashboardStays) {
  const char* source = std::getenv("QUORVA_SOURCE_DIR");
  const std::string zip = read_file(fs::path(source ? source : QUORVA_SOURCE_DIR_DEFAULT) /
                                     "tests/support/backend-files/downloads/plugins/Quorva Farbprofile.zip");
  ASSERT_FALSE(zip.empty());
  const fs::path folder = fs::path(g_get_home_dir()) / "Downloads";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string first = "Quorva Farbprofile.zip", second = "Quorva Farbprofile (1).zip";
  const std::string dashboard = "quorva://localhost/quorva-dashboard/index.html";
  auto saved_intact = [&](const std::vector<std::string>& names) {
    if (names_in(folder) != names) return false;
    for (const std::string& n : names)
      if (read_file(folder / n) != zip) return false;
    return true;
  };

  ASSERT_TRUE(wait_for("return DOWNLOADS.some((r) => r[4] === 'plugins/Quorva Farbprofile.zip');"));
  page("location.hash = '#apps'; return true;");
  ASSERT_TRUE(wait_for("return !!document.querySelector('#main .dl a[download]');"));

  // The sidebar's entry, then the apps view's button: the second file lands beside the first.
  page("document.querySelector('#webapps a[title=\"Herunterladen: Farbprofile\"]').click(); return true;");
  ASSERT_TRUE(gtkshell::spin_until([&] { return saved_intact({first}); }, std::chrono::seconds(20)))
      << ::testing::PrintToString(names_in(folder));
  page("document.querySelector('#main .dl a[href$=\"/plugins/Quorva%20Farbprofile.zip\"]').click(); return true;");
  ASSERT_TRUE(gtkshell::spin_until([&] { return saved_intact({second, first}); }, std::chrono::seconds(20)))
      << ::testing::PrintToString(names_in(folder));

  // No file: a missing one (the backend answers 404) and a web page of the
  // backend. Nothing is saved, and the browser shows the backend's answer.
  const std::string missing = kLH + "downloads/Quorva%20Kasse.zip", web_page = kLH + "apps/kasse/";
  const std::vector<std::pair<std::string, std::string>> no_file = {
      {missing, "document.querySelector('#main .qtile a.tbtn.on[href=" + json(missing).dump() + "]').click();"},
      {web_page, "location.assign(" + json(web_page).dump() + ");"},
  };
  for (const auto& [url, click] : no_file) {
    opened_urls().clear();
    user_does(*app_, click);  // each an action of the user's: one outside launch each
    ASSERT_TRUE(gtkshell::spin_until([&] { return opened(url); }, std::chrono::seconds(20))) << url;
    EXPECT_TRUE(saved_intact({second, first})) << url << ": " << ::testing::PrintToString(names_in(folder));
  }

  // The dashboard never left its page, and frames still get a white canvas.
  EXPECT_TRUE(gtkshell::spin_until([] { return !webkit_web_view_is_loading(app_->view); }, std::chrono::seconds(10)));
  EXPECT_EQ(page("return location.href;"), dashboard + "#apps");
  EXPECT_EQ(std::string(webkit_web_view_get_uri(app_->view)), dashboard + "#apps");
  EXPECT_EQ(page("return document.querySelectorAll('#main .qtile').length;"), 7);
  GdkRGBA base;
  webkit_web_view_get_background_color(app_->view, &base);
  EXPECT_EQ(base.red + base.green + base.blue, 3.0);
}

}  // namespace
