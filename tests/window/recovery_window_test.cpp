// The dashboard stays in the real window: a backend link that cannot be
// loaded leaves the page and its work in place and says so; a crashed web
// process brings the page back with its stored state, and a page that keeps
// crashing at start is given up with a plain message; a hung page is said,
// unless it waits for a dialog, with what a restart would lose; parked data
// is served as bytes that run nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "build_settings.hpp"
#include "shell/gtk/test_access.hpp"
#include "shell/gtk/transfers.hpp"
#include "window/captured_stderr.hpp"
#include "window/direct_backend.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

const std::string kDashboard = "quorva://localhost/quorva-dashboard/index.html";

GtkWidget* find_named(GtkWidget* widget, const char* name) {
  if (g_strcmp0(gtk_widget_get_name(widget), name) == 0) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = find_named(GTK_WIDGET(c->data), name);
  g_list_free(children);
  return found;
}

// The text of the window's notice line while it shows; "" when none does.
std::string notice(const RunningApp& app) {
  GtkWidget* label = find_named(GTK_WIDGET(app.shell->window("main")), "notice");
  if (!label) return "";
  GtkWidget* revealer = gtk_widget_get_parent(label);
  if (!gtk_revealer_get_reveal_child(GTK_REVEALER(revealer))) return "";
  return gtk_label_get_text(GTK_LABEL(label));
}

// A local port where nothing listens.
int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  close(fd);
  return ntohs(addr.sin_port);
}

// Whether `text` has reached the page storage's files (as WebKit keeps it, UTF-16,
// or the state file once it is renamed into place: a half-written copy does not count).
bool stored_on_disk(const std::string& text) {
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  const fs::path data = fs::path(g_get_user_data_dir()) / "de.brenvik.quorvadashboard";
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(data, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file() || it->path().filename().string().find(".json.") != std::string::npos) continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(wide) != std::string::npos || bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

// Whether a fresh document of the dashboard has loaded since `marker` was set in the old one.
bool fresh_page(const RunningApp& app, const std::string& marker) {
  auto r = gtkshell::evaluate(app.view, "return !window." + marker + " && location.href === " + json(kDashboard).dump() +
                                            " && document.readyState === 'complete';",
                              std::chrono::seconds(5));
  return r && r.value() == "true";
}

// For looking at it: with QUORVA_SHOT_DIR set, the window at 1440 x 900 and
// at 960 x 600 is saved there as NAME-WxH.png.
void save_shots(const RunningApp& app, const std::string& name) {
  const char* dir = std::getenv("QUORVA_SHOT_DIR");
  if (!dir) return;
  GtkWindow* w = app.shell->window("main");
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(w));
  gtk_window_unmaximize(w);
  for (auto [width, height] : {std::pair{1440, 900}, std::pair{960, 600}}) {
    gtk_window_resize(w, width, height);
    gtkshell::spin_until([&] {
      return gtk_widget_get_allocated_width(content) == width && gtk_widget_get_allocated_height(content) == height;
    }, patience);
    while (gtk_events_pending()) gtk_main_iteration();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(w)), 0, 0, width, height);
    const std::string file = std::string(dir) + "/" + name + "-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    if (shot) gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
    if (shot) g_object_unref(shot);
  }
  gtk_window_maximize(w);
  gtkshell::spin_until([&] { return gtk_window_is_maximized(w); }, patience);
}

// Whether a request from the page to the backend's `path` gets through.
bool backend_reachable(const RunningApp& app, const std::string& path) {
  auto r = gtkshell::evaluate(app.view,
                              "return fetch(" + json(std::string(quorva::settings::backend_origin) + path).dump() +
                                  ", { mode: 'no-cors', cache: 'no-store' }).then(() => true, () => false);",
                              std::chrono::seconds(20));
  return r && r.value() == "true";
}

// Offline, or with the backend down: every backend load fails before anything arrives.
class Offline : public AppSuite {
 protected:
  static void SetUpTestSuite() {
    AppSuite::SetUpTestSuite();
    WebKitWebContext* context = webkit_web_view_get_context(app_->view);
    WebKitNetworkProxySettings* nowhere =
        webkit_network_proxy_settings_new(("http://127.0.0.1:" + std::to_string(closed_port())).c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, nowhere);
    webkit_network_proxy_settings_free(nowhere);
    ASSERT_TRUE(gtkshell::spin_until([] { return !backend_reachable(*app_, "/"); }, patience));
  }
};

// The web view's error page never replaces the dashboard: not for a backend
// link that cannot be loaded, nor for an address the web view cannot show.
TEST_F(Offline, ALinkThatCannotBeLoadedLeavesTheDashboardAndItsWorkInPlace) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(quorva::settings::backend_origin) + "/downloads/Quorva%20Kasse.zip",
       "„Quorva Kasse.zip“ konnte nicht geladen werden: "},
      {"sms:+4930123", "„sms:+4930123“ kann im Dashboard nicht geöffnet werden."},
  };
  for (const auto& [link, said] : cases) {
    page("window.__work = 'Rechnung in Arbeit'; const a = document.createElement('a'); a.href = " + json(link).dump() +
         "; a.download = ''; document.body.append(a); a.click(); a.remove(); return true;");
    ASSERT_TRUE(gtkshell::spin_until([&] { return notice(*app_).starts_with(said); }, patience))
        << link << ": " << notice(*app_);
    EXPECT_TRUE(gtkshell::spin_until([] { return !webkit_web_view_is_loading(app_->view); }, patience));
    EXPECT_EQ(page("return window.__work;"), "Rechnung in Arbeit") << link;
    EXPECT_EQ(page("return location.href;"), kDashboard) << link;
    EXPECT_EQ(std::string(webkit_web_view_get_uri(app_->view)), kDashboard) << link;
    if (link.starts_with("https:")) save_shots(*app_, "load-failed");
  }
}

// A name from an address is shown as a name: decoded once, without control
// or direction characters, short enough to leave the message readable.
TEST_F(Offline, TheNoticeShowsANameFromAnAddressAsANameOnly) {
  const std::string files = std::string(quorva::settings::backend_origin) + "/downloads/";
  const std::string long_name(3000, 'A');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Rechnung%0A%0D%E2%80%AEfdp.exe", "Rechnungfdp.exe"},
      {"Liste%E2%81%A6%E2%80%8F%C2%85.csv", "Liste.csv"},
      {"Kasse%2541.zip", "Kasse%41.zip"},
      {long_name + ".zip", std::string(44, 'A') + "…" + std::string(11, 'A') + ".zip"},
  };
  for (const auto& [name, shown] : cases) {
    const std::string said = "„" + shown + "“ konnte nicht geladen werden: ";
    page("const a = document.createElement('a'); a.href = " + json(files + name).dump() +
         "; a.download = ''; document.body.append(a); a.click(); a.remove(); return true;");
    ASSERT_TRUE(gtkshell::spin_until([&] { return notice(*app_).starts_with(said); }, patience))
        << shown << ": " << notice(*app_);
  }
}

// The backend's documents come from the local test server.
class StaysOnItsPage : public AppSuite {
 protected:
  static void SetUpTestSuite() {
    AppSuite::SetUpTestSuite();
    new DirectBackend(app_->view, *backend_);  // lives on: its tunnels may outlast the suite
    ASSERT_TRUE(gtkshell::spin_until([] { return backend_reachable(*app_, "/one"); }, patience));
  }
};

// The backend's answer began and then broke off: the file is not saved, and the window says so.
TEST_F(StaysOnItsPage, ABackendDownloadThatBreaksOffIsSaidAndTheDashboardStays) {
  const fs::path folder = fs::path(g_get_home_dir()) / "Downloads";
  page("window.__work = 'Rechnung in Arbeit'; location.assign(" +
       json(std::string(quorva::settings::backend_origin) + "/cut").dump() + "); return true;");
  ASSERT_TRUE(gtkshell::spin_until([] { return !notice(*app_).empty(); }, patience));
  EXPECT_EQ(notice(*app_), "„cut“ konnte nicht heruntergeladen werden: die Verbindung wurde unterbrochen.");
  EXPECT_EQ(page("return window.__work;"), "Rechnung in Arbeit");
  EXPECT_EQ(page("return location.href;"), kDashboard);
  EXPECT_FALSE(fs::exists(folder / "cut"));
}

// The user saves a backend file once; a frame of the backend asking for the
// same address again on a timer, with no click, saves nothing.
TEST_F(StaysOnItsPage, AFileTheUserSavedOnceIsNotSavedAgainForAFrame) {
  const fs::path folder = fs::path(g_get_home_dir()) / "Downloads";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string origin(quorva::settings::backend_origin);
  const std::string file = origin + "/downloads/plugins/Quorva%20Farbprofile.zip";
  auto names = [&] {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) all.push_back(e.path().filename().string());
    return all;
  };
  user_does(*app_, "location.assign(" + json(file).dump() + ");");
  ASSERT_TRUE(gtkshell::spin_until([&] { return names() == std::vector<std::string>{"Quorva Farbprofile.zip"}; },
                                   patience)) << ::testing::PrintToString(names());

  CapturedStderr err;
  page("window.__reports = []; addEventListener('message', (e) => __reports.push(e.data));"
       "const f = document.createElement('iframe'); f.className = 'probe';"
       "f.src = " + json(origin + "/tools/wiederholer.html#").dump() + " + encodeURIComponent(" + json(file).dump() + ");"
       "document.body.append(f); return true;");
  // Each of the eight is refused or, wrongly, saved.
  ASSERT_TRUE(gtkshell::spin_until([&] {
    std::size_t files = 0;
    for (const std::string& n : names()) files += n.ends_with(".zip");
    return err.count("download: " + file + " was not saved") + files - 1 == 8;
  }, patience)) << err.text() << ::testing::PrintToString(names());
  EXPECT_EQ(page("return __reports;"), json::parse(R"([{"repeated": 8}])"));
  EXPECT_EQ(names(), std::vector<std::string>{"Quorva Farbprofile.zip"});
  EXPECT_EQ(page("return location.href;"), kDashboard);
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

// A dropped SVG or HTML file fetched at its parked address is bytes, never a
// document of the app's origin; fetched once, it is gone.
TEST_F(StaysOnItsPage, ParkedDataIsServedOnceAsBytesThatRunNothing) {
  const std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"/>)svg";
  const std::string url = gtkshell::park_for_page(svg, "main");
  const json r = page("const get = async () => { const r = await fetch(" + json(url).dump() + R"();
        return { status: r.status, type: r.headers.get('content-type'), sniff: r.headers.get('x-content-type-options'),
                 policy: r.headers.get('content-security-policy'), body: await r.text() }; };
      return [await get(), await get()];)");
  EXPECT_EQ(r[0]["status"], 200) << r.dump();
  EXPECT_EQ(r[0]["body"], svg);
  for (const json& answer : r) {
    EXPECT_EQ(answer["type"], "application/octet-stream") << r.dump();
    EXPECT_EQ(answer["sniff"], "nosniff") << r.dump();
    EXPECT_EQ(answer["policy"], "default-src 'none'; sandbox") << r.dump();
  }
  EXPECT_EQ(r[1]["status"], 410) << r.dump();
  EXPECT_EQ(r[1]["body"], "") << r.dump();
}

TEST_F(StaysOnItsPage, WhatWasParkedForAPageGoesWithItsDocument) {
  gtkshell::park_for_page(std::string(8 << 20, 'x'), "main");
  ASSERT_EQ(gtkshell::parked_bytes(), 8u << 20);
  page("window.__before = 1; setTimeout(() => location.reload(), 0); return true;");
  ASSERT_TRUE(gtkshell::spin_until([] { return fresh_page(*app_, "__before"); }, patience));
  EXPECT_EQ(gtkshell::parked_bytes(), 0u);
}

class CrashedPage : public AppSuite {
 protected:
  static GtkWidget* stopped() { return find_named(GTK_WIDGET(app_->shell->window("main")), "stopped"); }
};

TEST_F(CrashedPage, ComesBackWithItsStoredStateAndIsGivenUpWhenItKeepsCrashingAtStart) {
  page("S.profile.name = 'Kerstin Absturzfest'; save(); window.__before = 1; return true;");
  ASSERT_TRUE(gtkshell::spin_until([] { return stored_on_disk("Kerstin Absturzfest"); }, patience));

  ASSERT_GT(kill_web_processes(), 0);
  ASSERT_TRUE(gtkshell::spin_until([] { return !notice(*app_).empty(); }, patience));
  EXPECT_EQ(notice(*app_), "Das Dashboard ist abgestürzt und wurde neu gestartet.");
  ASSERT_TRUE(gtkshell::spin_until([] { return fresh_page(*app_, "__before"); }, patience));
  EXPECT_EQ(page("return S.profile.name;"), "Kerstin Absturzfest");
  EXPECT_EQ(page("return await window.__quorvaBridge.invoke('plugin:app|name');"), "Quorva Dashboard");
  EXPECT_EQ(page("return location.href;"), kDashboard);
  EXPECT_EQ(stopped(), nullptr);
  save_shots(*app_, "restarted");

  // Crashing again right after every start: a few restarts, then a plain
  // message in place of the page instead of a loop.
  int crashes = 1;
  while (!stopped()) {
    ASSERT_LE(crashes, 4) << "still restarting";
    page("window.__old = 1; return true;");
    ASSERT_GT(kill_web_processes(), 0);
    ++crashes;
    ASSERT_TRUE(gtkshell::spin_until([] { return stopped() || fresh_page(*app_, "__old"); }, patience)) << crashes;
  }
  EXPECT_GE(crashes, 3);
  EXPECT_TRUE(gtk_widget_get_visible(stopped()));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(app_->view)));
  EXPECT_FALSE(webkit_web_view_is_loading(app_->view));
  EXPECT_TRUE(std::string(gtk_label_get_text(GTK_LABEL(stopped())))
                  .starts_with("Das Dashboard stürzt beim Start immer wieder ab"));
  save_shots(*app_, "stopped");

  // The plain message's button brings the dashboard back, without restarting the program.
  gtk_button_clicked(GTK_BUTTON(find_named(GTK_WIDGET(app_->shell->window("main")), "stopped-action")));
  ASSERT_TRUE(gtkshell::spin_until([] { return fresh_page(*app_, "__old"); }, patience));
  EXPECT_EQ(stopped(), nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(app_->view)));
  EXPECT_EQ(page("return S.profile.name;"), "Kerstin Absturzfest");
}

// A view whose showing crashes the web process: the dashboard comes back on
// its start route each time, instead of crashing there again and again.
TEST_F(CrashedPage, ARouteThatCrashesThePageIsNotLoadedAgain) {
  int kills = 0;
  const gulong watch = g_signal_connect(app_->view, "notify::uri", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer kills) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && std::string_view(uri).ends_with("#jobs")) *static_cast<int*>(kills) += kill_web_processes();
  }), &kills);
  for (int round = 1; round <= 2; ++round) {
    // The route changes after the script has answered: the kill must not beat the answer.
    page("window.__crashing = 1; setTimeout(() => { location.hash = '#jobs'; }, 0); return true;");
    ASSERT_TRUE(gtkshell::spin_until([] { return fresh_page(*app_, "__crashing"); }, patience)) << round;
    EXPECT_EQ(page("return location.hash;"), "") << round;
  }
  g_signal_handler_disconnect(app_->view, watch);
  EXPECT_EQ(stopped(), nullptr);
  EXPECT_EQ(kills, 2);
}

// A frame that never ends its script freezes the web process it shares with
// the dashboard: the window says so within seconds and offers a restart,
// which brings the dashboard back from its stored state on its start route.
TEST_F(CrashedPage, AHangingFrameIsSaidAndARestartBringsTheDashboardBack) {
  page("S.profile.name = 'Henrike Hangfest'; save(); return true;");
  ASSERT_TRUE(gtkshell::spin_until([] { return stored_on_disk("Henrike Hangfest"); }, patience));
  page("window.__hung = 1; location.hash = '#news'; const f = document.createElement('iframe');"
       "f.srcdoc = '<script>setTimeout(() => { for (;;) {} }, 0)</' + 'script>'; document.body.append(f); return true;");
  GtkWidget* main = GTK_WIDGET(app_->shell->window("main"));
  ASSERT_TRUE(gtkshell::spin_until([&] { return find_named(main, "offer") != nullptr; }, patience));
  EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(find_named(main, "offer-text")))),
            "Das Dashboard reagiert nicht mehr. Eine eingebettete Seite blockiert es vielleicht.");
  save_shots(*app_, "hung");
  gtk_button_clicked(GTK_BUTTON(find_named(main, "offer-action")));
  ASSERT_TRUE(gtkshell::spin_until([] { return fresh_page(*app_, "__hung"); }, patience));
  EXPECT_EQ(find_named(main, "offer"), nullptr);
  EXPECT_EQ(page("return S.profile.name;"), "Henrike Hangfest");
  EXPECT_EQ(page("return location.hash;"), "");
}

// The dialog of the page that shows, closed as the user's "Abbrechen" (or
// the alert's one button) does; false while none shows.
bool close_the_dialog(WebKitWebView* view) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* over = nullptr;  // the print dialog, the file chooser
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w; w = w->next)
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)) &&
        GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(w->data))) == window)
      over = GTK_WIDGET(w->data);
  g_list_free(all);
  if (over) {
    gtk_dialog_response(GTK_DIALOG(over), GTK_RESPONSE_CANCEL);
    return true;
  }
  // Alert, confirm and prompt are drawn inside the web view: their last button.
  std::vector<GtkWidget*> buttons;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
    if (!gtk_widget_get_visible(w)) return;
    if (GTK_IS_BUTTON(w)) buttons.push_back(w);
    if (GTK_IS_CONTAINER(w))
      gtk_container_forall(GTK_CONTAINER(w), [](GtkWidget* c, gpointer f) {
        (*static_cast<std::function<void(GtkWidget*)>*>(f))(c);
      }, &walk);
  };
  gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget* c, gpointer f) {
    (*static_cast<std::function<void(GtkWidget*)>*>(f))(c);
  }, &walk);
  if (buttons.empty()) return false;
  gtk_button_clicked(GTK_BUTTON(buttons.back()));
  return true;
}

// The "not answering" line is for a page that hangs, and says what a restart
// would lose.
class HungPage : public AppSuite {
 protected:
  static GtkWidget* main() { return GTK_WIDGET(app_->shell->window("main")); }
  static bool offered() { return find_named(main(), "offer") != nullptr; }
  static std::string offer_text() { return gtk_label_get_text(GTK_LABEL(find_named(main(), "offer-text"))); }
  static std::string offer_button() { return gtk_button_get_label(GTK_BUTTON(find_named(main(), "offer-action"))); }
  // The page was marked with window.__restarted before it hung.
  static void restart_from_the_offer() {
    gtk_button_clicked(GTK_BUTTON(find_named(main(), "offer-action")));
    ASSERT_TRUE(gtkshell::spin_until([] { return fresh_page(*app_, "__restarted"); }, patience));
    EXPECT_FALSE(offered());
  }
};

constexpr const char* kWaitsForItsDialog = "page: the page waits for its dialog";
constexpr const char* kHungText = "Das Dashboard reagiert nicht mehr. Eine eingebettete Seite blockiert es vielleicht.";
const std::string kHangingFrame =
    "const f = document.createElement('iframe'); f.srcdoc = '<script>setTimeout(() => { for (;;) {} }, 0)</' + 'script>';"
    "document.body.append(f);";

// A dialog of the page holds its script until the user answers: the page
// waits, it does not hang, and no restart button stands over the dialog.
// Each dialog stays open until the watch has judged it (it says so), then is
// closed; the page goes on where it was. A page that hangs behind a file
// chooser is said once the chooser is closed.
TEST_F(HungPage, ADialogOfThePageIsNoHang) {
  const json invoice = json::parse(R"({"id":"inv-h","number":"RE-2026-0968","customer":"Müller & Söhne",
      "date":"2026-03-02","due":"2026-03-16","status":"open","items":[{"desc":"Wartung","qty":1,"price":120}]})");
  struct Case {
    const char* name;
    std::string prepare;  // runs to its end first
    std::string open;     // opens the dialog
    bool user_opens;      // the user's click runs `open`
    bool hangs;           // the page hangs behind the dialog
  };
  const Case cases[] = {
      {"a frame's alert", "",
       "const f = document.createElement('iframe');"
       "f.srcdoc = '<script>setTimeout(() => { alert(\"Werkzeug fertig\"); parent.__closed = 1; }, 0)</' + 'script>';"
       "document.body.append(f);", false, false},
      {"the page's confirm", "", "setTimeout(() => { confirm('Wirklich löschen?'); window.__closed = 1; }, 0);", false, false},
      {"the print dialog of the invoice preview",
       "openPDF(" + invoice.dump() + "); const f = document.querySelector('.invpreview iframe');"
       "await new Promise((done) => { if (f.contentDocument && f.contentDocument.querySelector('.content')) done();"
       "  else f.addEventListener('load', done, { once: true }); });",
       "setTimeout(() => { document.querySelector('.invpreview .btn.primary').click(); window.__closed = 1; }, 0);",
       false, false},
      {"a file chooser, with the page hung behind it", "",
       "const i = document.createElement('input'); i.type = 'file'; document.body.append(i); i.click();"
       "setTimeout(() => { for (;;) {} }, 100);", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page("window.__closed = 0; window.__restarted = 1;" + c.prepare + "return true;");
    CapturedStderr err;
    bool offered_while_open = false;
    bool closed = false;
    // A timer also runs in the print dialog's own loop.
    auto judge = [&] {
      const bool judged = err.count(kWaitsForItsDialog) > 0 || offered();
      if (judged && !closed) {
        offered_while_open = offered();
        closed = close_the_dialog(app_->view);
      }
      return closed;
    };
    const guint timer = g_timeout_add(100, [](gpointer j) -> gboolean {
      return (*static_cast<decltype(judge)*>(j))() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }, &judge);
    if (c.user_opens) user_does(*app_, c.open);
    else page(c.open + "return true;");
    const bool judged = gtkshell::spin_until([&] { return closed; }, 2 * patience);
    if (!judged) g_source_remove(timer);
    ASSERT_TRUE(judged);
    EXPECT_FALSE(offered_while_open);
    if (c.hangs) {
      ASSERT_TRUE(gtkshell::spin_until([] { return offered(); }, patience));
      EXPECT_EQ(offer_text(), kHungText);
      restart_from_the_offer();
    } else {
      EXPECT_TRUE(gtkshell::spin_until([] { return page("return window.__closed;") == 1; }, patience));
      EXPECT_FALSE(offered());
    }
    page("document.querySelectorAll('.invpreview, iframe').forEach((e) => e.remove()); return true;");
  }
}

// Work the page says it is in the middle of (an import through the settings
// view's file picker) is named by the offer while it runs: a restart loses
// it. A finished import names nothing, nor does a frame of another site
// that sends the page's note without the page's bridge.
TEST_F(HungPage, TheOfferNamesTheImportARestartWouldLose) {
  const std::string import_a_file = R"(
      location.hash = '#einstellungen';
      while (!document.querySelector('input[data-stmt="Kontoauszug"]')) await new Promise((r) => setTimeout(r, 20));
      const input = document.querySelector('input[data-stmt="Kontoauszug"]');
      const files = new DataTransfer();
      files.items.add(new File(['Buchungstag;Name;Betrag\n01.12.2026;Kurt Kunde;5,00\n'], 'konto.csv', { type: 'text/csv' }));
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
  )";
  page(import_a_file + "while (!(S.statements || []).length) await new Promise((r) => setTimeout(r, 20)); return true;");
  const json forged = page(R"(
      const f = document.createElement('iframe');
      f.sandbox = 'allow-scripts';
      f.srcdoc = '<script>webkit.messageHandlers.quorva.postMessage({ cmd: "page_work",' +
        ' json: JSON.stringify({ id: 1, label: "die Arbeit eines Fremden" }) })' +
        '.then(() => "angenommen", (e) => "abgelehnt: " + e).then((r) => parent.postMessage(r, "*"));</' + 'script>';
      const said = new Promise((r) => addEventListener('message', (e) => r(e.data), { once: true }));
      document.body.append(f);
      return await said;)");
  EXPECT_TRUE(forged.get<std::string>().starts_with("abgelehnt: ")) << forged;
  page("window.__restarted = 1;" + kHangingFrame + "return true;");
  ASSERT_TRUE(gtkshell::spin_until([] { return offered(); }, patience));
  EXPECT_EQ(offer_text(), kHungText);
  EXPECT_EQ(offer_button(), "Dashboard neu starten");
  restart_from_the_offer();

  // The import hangs before it is stored.
  page("window.__restarted = 1; window.save = () => { for (;;) {} };" + import_a_file + "return true;");
  ASSERT_TRUE(gtkshell::spin_until([] { return offered(); }, patience));
  EXPECT_EQ(offer_text(), "Das Dashboard reagiert nicht mehr, es arbeitet vielleicht noch. "
                          "Bei einem Neustart geht der Import des Kontoauszugs verloren.");
  EXPECT_EQ(offer_button(), "Trotzdem neu starten");
  save_shots(*app_, "hung-import");
  restart_from_the_offer();
  EXPECT_EQ(page("return S.statements.length;"), 1);  // the first import only
}

// Closing the window while the line shows takes the line with the window,
// and nothing touches what has gone (GTK says so on standard error).
class ClosingAHungPage : public AppSuite {};

TEST_F(ClosingAHungPage, TouchesNothingThatWentWithTheWindow) {
  page(kHangingFrame + "return true;");
  ASSERT_TRUE(gtkshell::spin_until([] { return find_named(GTK_WIDGET(app_->shell->window("main")), "offer"); },
                                   patience));
  CapturedStderr err;
  close_like_the_user(*app_);
  EXPECT_EQ(app_->shell->window("main"), nullptr);
  EXPECT_EQ(err.count("CRITICAL"), 0u) << err.text();
}

}  // namespace
