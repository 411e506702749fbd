// Files dragged in from the desktop: a file manager (a second process) offers
// text/uri-list, and real pointer events (XTEST, through xdotool) drag them
// onto the dashboard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <sstream>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/gtk/file_drops.hpp"
#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

// Waits for a child process while the main loop keeps running; its exit status.
int wait_for(GPid pid, std::chrono::seconds timeout) {
  int status = -1;
  g_child_watch_add(pid, [](GPid p, gint st, gpointer out) { *static_cast<int*>(out) = st; g_spawn_close_pid(p); },
                    &status);
  if (!gtkshell::spin_until([&] { return status != -1; }, timeout)) {
    kill(pid, SIGTERM);
    gtkshell::spin_until([&] { return status != -1; }, std::chrono::seconds(5));
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs xdotool with `args` while the main loop keeps serving the window.
void xdotool(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>("xdotool")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_async(nullptr, argv.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                            nullptr, nullptr, &pid, &error))
      << (error ? error->message : "");
  ASSERT_EQ(wait_for(pid, patience), 0);
}

// The address a file manager offers for `path`.
std::string uri_of(const fs::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

struct Point {
  int x, y;
};

constexpr Point kFilesOnScreen{20, 980};  // where the file manager shows its files, 80 x 80

// The file manager's side: a process of its own (this binary running the step
// below) with a small always-on-top window that offers the addresses in
// QUORVA_DRAG_URIS as text/uri-list, and ends after one drag.
TEST(FileManagerStep, DISABLED_OffersFiles) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  static std::vector<std::string> uris;
  std::istringstream list(getenv("QUORVA_DRAG_URIS") ? getenv("QUORVA_DRAG_URIS") : "");
  for (std::string line; std::getline(list, line);) uris.push_back(line);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(window), kFilesOnScreen.x, kFilesOnScreen.y);
  GtkWidget* box = gtk_event_box_new();
  gtk_widget_set_size_request(box, 80, 80);
  gtk_container_add(GTK_CONTAINER(window), box);
  static const GtkTargetEntry offered[] = {{const_cast<char*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, offered, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint) {
                     std::vector<char*> list;
                     for (auto& u : uris) list.push_back(u.data());
                     list.push_back(nullptr);
                     gtk_selection_data_set_uris(data, list.data());
                   }),
                   nullptr);
  static bool ended = false;
  g_signal_connect(box, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*) { ended = true; }), nullptr);
  gtk_widget_show_all(window);
  gtkshell::spin_until([&] { return gtk_widget_get_mapped(window); }, patience);
  gdk_display_sync(gdk_display_get_default());
  std::cout << "\nready-to-drag" << std::endl;
  ASSERT_TRUE(gtkshell::spin_until([] { return ended; }, std::chrono::seconds(60)));
}

// Starts the file manager step with `uris` and drags its files.
class FileManager {
 public:
  explicit FileManager(const std::vector<std::string>& uris) {
    std::string joined;
    for (const std::string& u : uris) joined += u + "\n";
    gchar** env = g_environ_setenv(g_get_environ(), "QUORVA_DRAG_URIS", joined.c_str(), TRUE);
    const char* argv[] = {"/proc/self/exe", "--gtest_filter=FileManagerStep.DISABLED_OffersFiles",
                          "--gtest_also_run_disabled_tests", nullptr};
    int out = -1;
    GError* error = nullptr;
    started_ = g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                        nullptr, &pid_, nullptr, &out, nullptr, &error);
    g_strfreev(env);
    if (!started_) {
      ADD_FAILURE() << (error ? error->message : "cannot start the file manager");
      g_clear_error(&error);
      return;
    }
    fcntl(out, F_SETFL, O_NONBLOCK);
    std::string said;
    const bool ready = gtkshell::spin_until(
        [&] {
          char buffer[4096];
          for (ssize_t n; (n = read(out, buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
          return said.find("ready-to-drag") != std::string::npos;
        },
        patience);
    close(out);  // the step's own report is not needed; its exit status is
    EXPECT_TRUE(ready) << said;
  }
  ~FileManager() {
    if (started_ && !finished_) wait_for(pid_, std::chrono::seconds(1));
  }

  // Presses on the files, drags them to `to` and lets go there once the
  // dashboard's web view sees the drag at that point; true when the file
  // manager saw its drag end.
  bool drag_to(GtkWidget* view, Point to, Point in_view) {
    struct Seen {
      int x = -1, y = -1;
    } seen;
    const gulong motion = g_signal_connect(view, "drag-motion",
        G_CALLBACK(+[](GtkWidget*, GdkDragContext*, int x, int y, guint, gpointer data) -> gboolean {
          auto* s = static_cast<Seen*>(data);
          s->x = x;
          s->y = y;
          return FALSE;  // the web view's own handler still answers
        }), &seen);
    const Point from{kFilesOnScreen.x + 40, kFilesOnScreen.y + 40};
    auto at = [](Point p) { return std::vector<std::string>{"mousemove", std::to_string(p.x), std::to_string(p.y)}; };
    xdotool(at(from));
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 6; ++step)
      xdotool(at({from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6}));
    // The drag reaches the view only once the file manager has taken the
    // pointer; each small move tells the view where it is again.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool arrived = false;
    for (int nudge = 0; !arrived && std::chrono::steady_clock::now() < deadline; ++nudge) {
      xdotool(at({to.x + nudge % 2, to.y}));
      arrived = gtkshell::spin_until([&] { return std::abs(seen.x - in_view.x) <= 2 && std::abs(seen.y - in_view.y) <= 2; },
                                     std::chrono::milliseconds(250));
    }
    g_signal_handler_disconnect(view, motion);
    EXPECT_TRUE(arrived) << "the drag did not reach the web view; last seen at " << seen.x << ", " << seen.y;
    xdotool({"mouseup", "1"});
    finished_ = true;
    return wait_for(pid_, patience) == 0;
  }

 private:
  GPid pid_ = 0;
  bool started_ = false;
  bool finished_ = false;
};

class FileDrop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Only the dashboard under test on screen, not windows other suites left behind.
    GList* earlier = gtk_window_list_toplevels();
    for (GList* w = earlier; w; w = w->next) gtk_widget_hide(GTK_WIDGET(w->data));
    g_list_free(earlier);
    app_ = new RunningApp(start_app());
    GtkWindow* w = app_->shell->window("main");
    gtkshell::spin_until([&] { return gtk_window_is_maximized(w); }, patience);
    // Laid out at its maximized size, in the widget and in the page alike.
    GtkWidget* view = GTK_WIDGET(app_->view);
    gtkshell::spin_until([&] {
      const int width = gtk_widget_get_allocated_width(view);
      return width > 1440 && eval(*app_, "return innerWidth;") == width;
    }, patience);
    dir_ = new fs::path(fs::temp_directory_path() / ("quorva-drop-" + std::to_string(getpid())));
    fs::create_directories(*dir_);
  }
  static void TearDownTestSuite() {
    gtk_widget_hide(GTK_WIDGET(app_->shell->window("main")));
    delete app_;
    fs::remove_all(*dir_);
    delete dir_;
  }

  static json page(const std::string& body) { return eval(*app_, body); }

  // The bookings the page saved, once there are `count` of them (or when waiting is over).
  static json saved_statements(std::size_t count) {
    json stored;
    gtkshell::spin_until(
        [&] {
          stored = page("return JSON.parse(__quorvaStore.read() || '{}').statements || [];");
          return stored.size() >= count;
        },
        patience);
    return stored;
  }

  static std::string file(const std::string& name, const std::string& text) {
    const fs::path p = *dir_ / name;
    std::ofstream(p) << text;
    return uri_of(p);
  }

  // Drags the file manager's files onto page coordinates (CSS pixels) of the web view.
  static bool drag(FileManager& files, int x, int y) {
    return files.drag_to(GTK_WIDGET(app_->view), on_screen(x, y), {x + 1, y});
  }

  // Screen point of page coordinates (CSS pixels) in the web view.
  static Point on_screen(int x, int y) {
    GtkWidget* view = GTK_WIDGET(app_->view);
    GtkWidget* top = gtk_widget_get_toplevel(view);
    int tx = 0, ty = 0, ox = 0, oy = 0;
    gtk_widget_translate_coordinates(view, top, x, y, &tx, &ty);
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    return {ox + tx, oy + ty};
  }

  static RunningApp* app_;
  static fs::path* dir_;
};
RunningApp* FileDrop::app_ = nullptr;
fs::path* FileDrop::dir_ = nullptr;

// A statement drop zone as the finance view draws it, at a fixed place, and a
// record of the drops the page saw.
// The zone lives in the main area, which the start-up loads of jobs and news
// redraw when they end: it is added once they have.
const char* const kZoneAndProbe = R"(
    const loading = () => (typeof JOBS_STATE !== 'undefined' && JOBS_STATE === 'loading') ||
                          (typeof NEWS_STATE !== 'undefined' && NEWS_STATE === 'loading');
    while (loading()) await new Promise((r) => setTimeout(r, 50));
    localStorage.clear();
    __quorvaStore.write('{}');
    S.statements = [];
    document.getElementById('testZone')?.remove();
    const zone = document.createElement('label');
    zone.className = 'dropbox';
    zone.dataset.drop = 'Bank';
    zone.id = 'testZone';
    zone.style.cssText = 'position:fixed;left:400px;top:300px;width:300px;height:160px;z-index:9999';
    zone.innerHTML = 'CSV-Datei hier reinziehen<input type="file" hidden multiple accept=".csv" data-stmt="Bank">';
    main.appendChild(zone);
    window.__drops = [];
    if (!window.__dropProbe) document.addEventListener('drop', (e) => window.__drops.push({
      files: Array.from(e.dataTransfer.files).map((f) => ({ name: f.name, type: f.type, size: f.size, modified: f.lastModified })),
      inZone: !!(e.target.closest && e.target.closest('[data-drop]')) }), true);
    window.__dropProbe = true;
    return true;)";

const char* const kStatement = "Datum;Verwendungszweck;Betrag\n2026-01-05;RE-1;120,00\n2026-01-06;Miete;-800,00\n";
const char* const kSecondStatement = "Buchungstag,Auftraggeber,Betrag\n07.01.2026,Müller & Söhne,\"1.234,50\"\n08.01.2026,Strom,\"-90,00\"\n";

std::int64_t modified_ms(const fs::path& p) {
  struct stat info {};
  stat(p.c_str(), &info);
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

TEST_F(FileDrop, HandsDesktopFilesToTheStatementDropZoneAsFiles) {
  page(kZoneAndProbe);
  fs::create_directories(*dir_ / "Ordner");
  FileManager files({file("umsaetze.csv", kStatement), uri_of(*dir_ / "Ordner"),
                      file("Konto Jänner.csv", kSecondStatement)});
  ASSERT_TRUE(drag(files, 550, 380));

  const json stored = saved_statements(4);
  ASSERT_EQ(stored.size(), 4u) << stored.dump();
  for (const json& b : stored) EXPECT_EQ(b["src"], "Bank");
  EXPECT_EQ(stored[0]["name"], "Strom");
  EXPECT_EQ(stored[1]["amount"], 1234.5);
  EXPECT_EQ(stored[1]["name"], "Müller & Söhne");

  // One drop with both files, in the order dragged, the folder left out.
  const json drops = page("return window.__drops;");
  ASSERT_EQ(drops.size(), 1u) << drops.dump();
  EXPECT_EQ(drops[0]["inZone"], true);
  const json& seen = drops[0]["files"];
  ASSERT_EQ(seen.size(), 2u) << seen.dump();
  EXPECT_EQ(seen[0]["name"], "umsaetze.csv");
  EXPECT_EQ(seen[0]["type"], "text/csv");
  EXPECT_EQ(seen[0]["size"], std::string(kStatement).size());
  EXPECT_EQ(seen[0]["modified"], modified_ms(*dir_ / "umsaetze.csv"));
  EXPECT_EQ(seen[1]["name"], "Konto Jänner.csv");
  EXPECT_EQ(page("return document.getElementById('toast').textContent;"), "Bank: 2 Buchungen gelesen");
}

TEST_F(FileDrop, AFileDroppedOutsideTheZonesLeavesTheDashboardAlone) {
  page(kZoneAndProbe);
  FileManager files({file("umsaetze.csv", kStatement)});
  ASSERT_TRUE(drag(files, 1000, 600));
  ASSERT_TRUE(gtkshell::spin_until([&] { return page("return window.__drops.length;") == 1; }, patience));
  const json r = page(R"(return { path: location.pathname, history: history.length, drop: window.__drops[0],
                                   stored: __quorvaStore.read() };)");
  EXPECT_EQ(r["path"], "/quorva-dashboard/index.html");
  EXPECT_EQ(r["history"], 1);
  EXPECT_EQ(r["drop"]["inZone"], false);
  EXPECT_EQ(r["drop"]["files"].size(), 1u);
  EXPECT_EQ(r["stored"], "{}");
  EXPECT_STREQ(webkit_web_view_get_uri(app_->view), "quorva://localhost/quorva-dashboard/index.html");
}

TEST_F(FileDrop, PrintingAndTheFilePickerUseGtksDialogs) {
  page(kZoneAndProbe);
  file("umsaetze.csv", kStatement);
  DialogAnswers answers{{}, (*dir_ / "umsaetze.csv").string()};
  const guint timer = g_timeout_add(100, answer_dialogs, &answers);

  page("setTimeout(() => window.print(), 0); return true;");
  EXPECT_TRUE(gtkshell::spin_until([&] { return !answers.seen.empty(); }, patience));
  EXPECT_EQ(answers.seen, std::vector<std::string>{"GtkPrintUnixDialog"});

  answers.seen.clear();
  page("document.querySelector('#testZone input').click(); return true;");
  const json stored = saved_statements(2);
  g_source_remove(timer);
  EXPECT_EQ(answers.seen, std::vector<std::string>{"GtkFileChooserDialog"});
  ASSERT_EQ(stored.size(), 2u) << stored.dump();
  EXPECT_EQ(stored[0]["src"], "Bank");
}

// Reading what was dropped, without a window.
TEST(FileDropReading, TakesOnlyRegularLocalFilesWithinTheLimit) {
  const fs::path dir = fs::temp_directory_path() / ("quorva-drop-read-" + std::to_string(getpid()));
  fs::create_directories(dir / "Ordner");
  auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return uri_of(dir / name);
  };
  const std::string six = put("sechs.csv", "123456");
  const std::string ten = put("zehn.txt", "1234567890");
  const std::string three = put("Umsätze Jan.csv", "abc");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

  struct Case {
    const char* what;
    std::vector<std::string> uris;
    std::size_t limit;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"plain files in order", {ten, six}, 1024, {"zehn.txt", "sechs.csv"}},
      {"escaped name", {three}, 1024, {"Umsätze Jan.csv"}},
      {"the limit counts all files together", {six, ten, three}, 10, {"sechs.csv", "Umsätze Jan.csv"}},
      {"a file of exactly the limit", {ten}, 10, {"zehn.txt"}},
      {"folder, pipe, missing file",
       {uri_of(dir / "Ordner"), uri_of(dir / "pipe"), uri_of(dir / "fehlt")},
       1024, {}},
      {"other schemes and hosts",
       {"https://example.org/a.csv", "file://fremd.example" + (dir / "sechs.csv").string(), "sechs.csv"}, 1024, {}},
      {"localhost", {"file://localhost" + (dir / "sechs.csv").string()}, 1024, {"sechs.csv"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const auto& f : gtkshell::read_dropped_files(c.uris, c.limit)) names.push_back(f.name);
    EXPECT_EQ(names, c.names) << c.what;
  }

  const auto files = gtkshell::read_dropped_files({six, three}, 1024);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(std::string(files[0].bytes.begin(), files[0].bytes.end()), "123456");
  EXPECT_EQ(files[0].mime, "text/csv");
  EXPECT_EQ(files[0].modified_ms, modified_ms(dir / "sechs.csv"));
  EXPECT_EQ(files[1].name, "Umsätze Jan.csv");
  fs::remove_all(dir);
}

}  // namespace
