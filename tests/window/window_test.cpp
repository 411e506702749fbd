/*
 * A GoogleTest suite that drives the running app's main window and its web view. Each test reads
 * or changes state through the fixture's helpers: `page` runs a script in the dashboard and
 * returns its result as JSON, `spin_until` turns the main loop until a condition holds or
 * `patience` runs out, and `opened_urls` records what reached the opener. The tests check the
 * window geometry, the served front end, the command permission table, the backend proxy, outside
 * links, a frame of another origin, downloads and error reporting from a view. Several tests clear
 * `opened_urls` or put the page back so that later tests start clean.
 */
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;

namespace {

// The suite's fixture, which adds `invoke` to the helpers inherited from `AppSuite`.
class Window : public AppSuite {
 protected:
  // Calls the page bridge with the command and args JSON-encoded, so quotes in a command name
  // cannot break the script. A rejection is caught and returned as `{err}`, not thrown. For
  // example, `invoke("lh_fetc", {})` yields `{err: "Command lh_fetc not found"}`, which lets a
  // test compare the exact message.
  static json invoke(const std::string& command, const json& args) {
    return page("try { return {ok: await window.__quorvaBridge.invoke(" + json(command).dump() + ", " + args.dump() +
                ")}; } catch (e) { return {err: e}; }");
  }

};

TEST_F(Window, OpensMaximizedWithTheProductTitleAndKeepsItsMinimumSize) {
  GtkWindow* w = app_->shell->window("main");
  GtkWidget* view = GTK_WIDGET(app_->view);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(gtk_window_get_title(w), "Quorva Dashboard");
  // The window manager applies maximize asynchronously, so the state is polled rather than read
  // once.
  ASSERT_TRUE(gtkshell::spin_until([&] { return gtk_window_is_maximized(w); }, patience));
  ASSERT_NE(gtk_window_get_icon(w), nullptr);

  // Measures the web view's allocation rather than the window's, so the expected sizes are content
  // sizes. The lambda polls because resizes settle asynchronously.
  auto view_size_is = [&](int width, int height) {
    return gtkshell::spin_until([&] {
      return gtk_widget_get_allocated_width(view) == width && gtk_widget_get_allocated_height(view) == height;
    }, patience);
  };
  // Under load the window manager can still be applying the start-up
  // maximize when the first request arrives, so the request is repeated
  // until the window reports the state.
  int polls = 0;
  gtk_window_unmaximize(w);
  ASSERT_TRUE(gtkshell::spin_until([&] {
    if (!gtk_window_is_maximized(w)) return true;
    if (++polls % 250 == 0) gtk_window_unmaximize(w);
    return false;
  }, patience));
  // Once unmaximized, the view takes its restored size of 1440 × 900. On failure the actual size
  // is streamed into the message.
  EXPECT_TRUE(view_size_is(1440, 900)) << gtk_widget_get_allocated_width(view) << " x "
                                       << gtk_widget_get_allocated_height(view);

  // Asked for less than the minimum, the window settles at the minimum.
  gtk_window_resize(w, 300, 200);
  EXPECT_TRUE(view_size_is(960, 600)) << gtk_widget_get_allocated_width(view) << " x "
                                      << gtk_widget_get_allocated_height(view);

  // Puts the window back in the maximized state it started in.
  gtk_window_maximize(w);
  EXPECT_TRUE(gtkshell::spin_until([&] { return gtk_window_is_maximized(w); }, patience));
}

TEST_F(Window, ShowsTheDashboardWithTheIntegrationScriptAndNoWayBackToTheRootDocument) {
  // A history length of 1 means the dashboard has no earlier entry to go back to.
  // `crypto.randomUUID` exists only in secure contexts, so `uuid` and `secure` together show that
  // the app scheme counts as secure.
  const json state = page(R"(return {
      path: location.pathname, history: history.length, installed: window.__quorvaWin,
      bridge: typeof window.__quorvaBridge.invoke, renderNav: typeof renderNav,
      secure: window.isSecureContext, uuid: typeof crypto.randomUUID === 'function' })");
  EXPECT_EQ(state["path"], "/quorva-dashboard/index.html");
  EXPECT_EQ(state["history"], 1);
  EXPECT_EQ(state["installed"], 1);
  EXPECT_EQ(state["bridge"], "function");
  EXPECT_EQ(state["renderNav"], "function");
  EXPECT_EQ(state["secure"], true);
  EXPECT_EQ(state["uuid"], true);
}

TEST_F(Window, ServesImagesAndScriptsOfTheFrontEndThroughTheAppScheme) {
  // Bytes 1 and 2 of a PNG are the 'P' and 'N' of its signature. The script fetch carries a query
  // and a fragment, so its lookup must ignore both. An unknown path is answered with the root
  // document rather than an error.
  const json r = page(R"(
      const img = await fetch('/assets/logo-mark-white.png');
      const bytes = new Uint8Array(await img.arrayBuffer());
      const js = await fetch('/quorva-dashboard/js/helpers.js?v=1#x');
      const missing = await fetch('/no/such/file');
      return { status: img.status, type: img.headers.get('content-type'), png: bytes[1] === 0x50 && bytes[2] === 0x4e,
               jsType: js.headers.get('content-type'), missingStatus: missing.status,
               missingIsRoot: (await missing.text()).includes('quorva-dashboard/index.html') };)");
  EXPECT_EQ(r["status"], 200);
  EXPECT_EQ(r["type"], "image/png");
  EXPECT_EQ(r["png"], true);
  EXPECT_EQ(r["jsType"], "text/javascript");
  // The fallback to the root document is served with status 200, not 404.
  EXPECT_EQ(r["missingStatus"], 200);
  EXPECT_EQ(r["missingIsRoot"], true);
}

TEST_F(Window, ChecksEveryCommandAgainstThePermissionTable) {
  // When `err` is set, the case expects exactly that rejection text. Otherwise `ok` must equal the
  // result. The four misspellings of `lh_fetch` (upper case, trailing space, one letter short, one
  // extra) show that names match exactly. The permitted `lh_fetch` still fails on its URL with the
  // message "nicht erlaubt".
  struct Case { const char* command; json args; json ok; const char* err; };
  const Case cases[] = {
      {"plugin:app|name", json::object(), "Quorva Dashboard", nullptr},
      {"plugin:app|version", json::object(), "1.0.0", nullptr},
      {"plugin:opener|open_url", {{"url", "https://example.org/a"}}, nullptr, nullptr},
      {"plugin:opener|open_url", {{"url", "mailto:info@example.org"}}, nullptr, nullptr},
      {"plugin:opener|open_url", {{"url", "tel:+49301234"}}, nullptr, nullptr},
      {"plugin:opener|open_url", {{"url", "file:///etc/passwd"}}, nullptr, "Not allowed to open url file:///etc/passwd"},
      {"plugin:opener|open_path", {{"path", "/etc"}}, nullptr, "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:window|close", json::object(), nullptr, "Command plugin:window|close not allowed by ACL"},
      {"plugin:app|exit", json::object(), nullptr, "Command plugin:app|exit not allowed by ACL"},
      {"LH_FETCH", json::object(), nullptr, "Command LH_FETCH not found"},
      {"lh_fetch ", json::object(), nullptr, "Command lh_fetch  not found"},
      {"lh_fetc", json::object(), nullptr, "Command lh_fetc not found"},
      {"lh_fetch1", json::object(), nullptr, "Command lh_fetch1 not found"},
      {"lh_fetch", {{"url", "https://example.org/"}, {"method", "GET"}}, nullptr, "nicht erlaubt"},
  };
  // Cleared so that the final comparison sees only this test's calls.
  opened_urls().clear();
  for (const Case& c : cases) {
    const json r = invoke(c.command, c.args);
    if (c.err) {
      EXPECT_EQ(r.value("err", json()), c.err) << c.command << " " << c.args.dump();
    } else {
      // ASSERT ends the test, because an `ok` value cannot be compared when the key is absent.
      ASSERT_TRUE(r.contains("ok")) << c.command << " " << r.dump();
      EXPECT_EQ(r["ok"], c.ok) << c.command;
    }
  }
  // Only the three allowed schemes reach the opener, in call order. The refused file URL is not
  // recorded.
  EXPECT_EQ(opened_urls(), (std::vector<std::string>{"https://example.org/a", "mailto:info@example.org", "tel:+49301234"}));
}

TEST_F(Window, ForwardsThePagesBackendRequestsThroughTheProxy) {
  // The method is sent in lower case and the URL carries a fragment. The backend sees the method
  // upper-cased, the query kept and the fragment dropped.
  const json r = page(R"(
      const res = await fetch('/api/echo?t=5#frag', { method: 'post', body: 'hallo', headers: { 'X-Probe': 'ja' } });
      const seen = await res.json();
      return { status: res.status, ok: res.ok, type: res.headers.get('content-type'), seen };)");
  EXPECT_EQ(r["status"], 200);
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["type"], "application/json");
  EXPECT_EQ(r["seen"]["method"], "POST");
  EXPECT_EQ(r["seen"]["url"], "/api/echo?t=5");
  EXPECT_EQ(r["seen"]["body"], "hallo");

  const json missing = page(R"(
      const res = await fetch('/api/status/404');
      return { status: res.status, ok: res.ok, text: await res.text() };)");
  // Unlike assets, a missing backend path keeps its 404 instead of falling back to the root
  // document.
  EXPECT_EQ(missing["status"], 404);
  EXPECT_EQ(missing["ok"], false);
}

TEST_F(Window, SendsOutsideAndMailLinksToTheOpenerWithoutLeavingTheDashboard) {
  opened_urls().clear();
  // This covers three ways of leaving the page: a clicked link, `window.open` and assigning
  // `location` a mail link. Each of them must go to the opener.
  user_does(*app_, R"(
      const a = document.createElement('a');
      a.href = 'https://example.org/news?id=1';
      a.textContent = 'raus';
      document.body.appendChild(a);
      a.click();
      a.remove();
      window.open('https://example.org/popup', 'wa');
      location.href = 'mailto:kunde@example.org?subject=Rechnung';)");
  // The opener calls arrive asynchronously, so the test waits until all three have arrived before
  // comparing.
  EXPECT_TRUE(gtkshell::spin_until([] { return opened_urls().size() >= 3; }, patience));
  EXPECT_EQ(opened_urls(), (std::vector<std::string>{"https://example.org/news?id=1", "https://example.org/popup",
                                                     "mailto:kunde@example.org?subject=Rechnung"}));
  // Both the page's own view and the web view's URI show that none of the navigations replaced the
  // dashboard.
  EXPECT_EQ(page("return location.pathname;"), "/quorva-dashboard/index.html");
  EXPECT_STREQ(webkit_web_view_get_uri(app_->view), "quorva://localhost/quorva-dashboard/index.html");
}

// A frame of another origin inside the page: serves its document from 127.0.0.1.
class ForeignFrameServer {
 public:
  ForeignFrameServer() {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server_, "/frame.html",
        [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
          // The frame first reports whether the bridge object is visible to it. It then posts two
          // commands straight to the message handler, bypassing the bridge, and reports each
          // outcome as `{ok}` or `{err}`.
          static const char html[] = R"(<!doctype html><script>
            const report = (what) => parent.postMessage(what, '*');
            report({ bridge: typeof window.__quorvaBridge });
            const post = (m) => window.webkit.messageHandlers.quorva.postMessage(m)
              .then((ok) => ({ ok }), (e) => ({ err: String(e && e.message || e) }));
            Promise.all([
              post({ cmd: 'lh_fetch', args: { url: 'https://x/', method: 'GET' } }),
              post({ key: '0000', cmd: 'plugin:opener|open_url', args: { url: 'https://example.org/' } }),
            ]).then((calls) => report({ calls }));
          </script>)";
          soup_server_message_set_status(msg, 200, nullptr);
          // `SOUP_MEMORY_STATIC` fits because the array lives for the whole program. The `- 1`
          // leaves out the terminating NUL.
          soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, html, sizeof html - 1);
        },
        nullptr, nullptr);
    GError* error = nullptr;
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~ForeignFrameServer() { g_object_unref(server_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/frame.html"; }

 private:
  SoupServer* server_;
  int port_ = 0;
};

// The frame reports back by `postMessage`, and the parent page's listener stores each report. The
// foreign document gets no bridge, both of its direct posts are refused by the ACL, and nothing is
// opened.
TEST_F(Window, RefusesCommandsFromADocumentOfAnotherOrigin) {
  ForeignFrameServer server;
  opened_urls().clear();
  // The page's own listener collects what the frame reports; the test spins the loop meanwhile.
  page("window.__frameReports = []; addEventListener('message', (e) => __frameReports.push(e.data));"
       "const f = document.createElement('iframe'); f.src = " + json(server.url()).dump() +
       "; document.body.appendChild(f); return true;");
  json reports;
  gtkshell::spin_until(
      [&] {
        // The reports are read again on each poll, because they arrive while the loop spins.
        reports = page("return window.__frameReports;");
        return reports.size() >= 2;
      },
      patience);
  ASSERT_EQ(reports.size(), 2u) << reports.dump();
  EXPECT_EQ(reports[0]["bridge"], "undefined");
  EXPECT_EQ(reports[1]["calls"][0]["err"], "Command lh_fetch not allowed by ACL");
  EXPECT_EQ(reports[1]["calls"][1]["err"], "Command plugin:opener|open_url not allowed by ACL");
  EXPECT_TRUE(opened_urls().empty());
  // Removes the frame so later tests see the page without it.
  page("document.querySelector('iframe').remove(); return true;");
}

TEST_F(Window, SavesDownloadsInTheDownloadFolderWithoutOverwriting) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(g_get_home_dir()) / "Downloads";
  // Deleting the folder first stops files from earlier runs from shifting the numbering.
  fs::remove_all(folder);
  // A missing file reads as an empty string, so the polls below stay false until the content has
  // been written.
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  auto offer = [&](const std::string& text) {
    page("const a = document.createElement('a');"
         "a.href = URL.createObjectURL(new Blob([" + json(text).dump() + "], { type: 'text/csv' }));"
         "a.download = 'rechnungen.csv'; document.body.appendChild(a); a.click(); a.remove(); return true;");
  };
  // The second offer starts once the first has its file, so the order is known.
  offer("eins");
  ASSERT_TRUE(gtkshell::spin_until([&] { return read(folder / "rechnungen.csv") == "eins"; }, patience));
  offer("zwei");
  // The same suggested name offered a second time is saved with " (1)" before the extension, and
  // the first file keeps its content.
  ASSERT_TRUE(gtkshell::spin_until([&] { return read(folder / "rechnungen (1).csv") == "zwei"; }, patience));
  EXPECT_EQ(read(folder / "rechnungen.csv"), "eins");
}

TEST_F(Window, AViewThatThrowsEndsTheTestAtOnceWithItsErrorAndPlace) {
  // Switches to the `#heute` view and waits for its `hashchange` only when the page is not already
  // there.
  page("if (location.hash !== '#heute') await new Promise((r) => {"
       "  addEventListener('hashchange', r, { once: true }); location.hash = '#heute'; });"
       "return true;");
  // The day overview's figure helper goes missing, so the view throws in its own script.
  std::string fault;
  try {
    // Rendering with the helper removed throws inside the view's script. The `page` helper turns
    // that into a `ViewFault` instead of returning.
    page("window.__kpi = kpi; kpi = undefined; render(); return true;");
  } catch (const gtkshell::ViewFault& e) {
    fault = e.what();
  }
  // Restores the page before the expectations, so a failed expectation does not leave a broken
  // view for later tests.
  page("kpi = window.__kpi; delete window.__kpi; render(); return true;");  // the page as it was
  // A matching message looks like "view failed: TypeError: … (at js/heute.js:57)", with the error
  // type and the script's file and line.
  EXPECT_TRUE(std::regex_search(fault, std::regex(R"(^view failed: TypeError: .*\(at js/heute\.js:[0-9]+\)$)"))) << fault;
  EXPECT_EQ(page("return !!document.querySelector('#main .heutekpis');"), true);
}

}  // namespace
