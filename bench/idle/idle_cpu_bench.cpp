// CPU of the program's processes (this one, which runs the program's own
// composition, and the web view's processes it started) while nobody
// touches the window, for each view: focused, behind another window, and
// minimised. Run on a private display: bench/idle/run.sh.
//
//   idle_cpu_bench [--seconds S] [--views id,id,...] [--invoices N] [--jobs N] [--scrolled 1]
//
// The book holds N invoices (default 3,000); the jobs view shows N jobs
// (default 240), copies of the test backend's few, each with its button.
// With --scrolled 1 the jobs list is scrolled to its end (every card drawn)
// and back to the top before measuring, as after someone has looked through it.
//
// Prints, per view and window state, the per cent of one core over S seconds
// (default 10) for this process, the web view's, and both together.
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/gtk/test_access.hpp"
#include "support/read_file.hpp"
#include "window/direct_backend.hpp"
#include "window/window_fixture.hpp"

using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json must_eval(WebKitWebView* view, const std::string& body) {
  auto result = gtkshell::evaluate(view, body, std::chrono::seconds(60));
  if (!result) throw std::runtime_error("page script failed: " + result.error());
  return json::parse(result.value());
}

void wait_for(const std::function<bool()>& done, const char* what) {
  if (!gtkshell::spin_until(done, std::chrono::seconds(30))) throw std::runtime_error(std::string("gave up waiting: ") + what);
}

bool page_says(WebKitWebView* view, const std::string& body) {
  auto r = gtkshell::evaluate(view, body, std::chrono::seconds(5));
  return r && r.value() == "true";
}

struct Stat {
  int ppid = 0;
  std::string name;
  unsigned long long ticks = 0;  // user + system
};

bool read_stat(int pid, Stat& out) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The command name may hold spaces; the fields after it are plain.
  const auto open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  out.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  std::vector<std::string> f;
  while (rest >> field) f.push_back(field);
  if (f.size() < 13) return false;
  out.ppid = std::stoi(f[1]);
  out.ticks = std::stoull(f[11]) + std::stoull(f[12]);
  return true;
}

// CPU ticks of this process and of the web view's processes it started (the
// test backend it also started is not the program's).
std::pair<unsigned long long, unsigned long long> ticks_now() {
  std::map<int, Stat> all;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    Stat s;
    if (read_stat(std::stoi(name), s)) all[std::stoi(name)] = s;
  }
  const int self = getpid();
  unsigned long long mine = all.count(self) ? all[self].ticks : 0, others = 0;
  for (const auto& [pid, s] : all) {
    if (s.name.rfind("WebKit", 0) != 0) continue;
    for (int p = s.ppid; p > 1 && all.count(p); p = all[p].ppid) {
      if (p == self) { others += s.ticks; break; }
    }
  }
  return {mine, others};
}

// Lets the main loop run untouched for `seconds` (no polling of our own) and
// gives the per cent of one core used meanwhile: this process, the others.
std::pair<double, double> measure(double seconds) {
  const auto [mine0, others0] = ticks_now();
  const auto t0 = std::chrono::steady_clock::now();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(static_cast<guint>(seconds * 1000), [](gpointer l) {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  const auto [mine1, others1] = ticks_now();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
  return {100.0 * (mine1 - mine0) / hz / wall, 100.0 * (others1 - others0) / hz / wall};
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) if (!item.empty()) out.push_back(item);
  return out;
}

}  // namespace

int main(int argc, char** argv) try {
  double seconds = 10;
  int invoices = 3000, jobs = 240;
  bool scrolled = false;
  std::vector<std::string> views;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seconds") seconds = std::stod(argv[i + 1]);
    else if (flag == "--views") views = split(argv[i + 1]);
    else if (flag == "--invoices") invoices = std::stoi(argv[i + 1]);
    else if (flag == "--jobs") jobs = std::stoi(argv[i + 1]);
    else if (flag == "--scrolled") scrolled = std::string(argv[i + 1]) == "1";
    else throw std::runtime_error("unknown option " + flag);
  }

  gtk_init(nullptr, nullptr);
  HttpsBackend backend;
  RunningApp app = start_app(backend.options());
  DirectBackend direct(app.view, backend);
  GtkWindow* window = app.shell->window("main");
  gtk_window_unmaximize(window);
  gtk_window_resize(window, 1440, 900);

  // A business's book (invoices, bookings) and the feeds' caches, then the page afresh.
  const std::string book = read_file(std::string(QUORVA_SOURCE_DIR_DEFAULT) + "/tests/support/state-book.js");
  must_eval(app.view, book + "\n__quorvaStore.write(JSON.stringify(__stateBook.state(" + std::to_string(invoices) +
                          ", 600))); __stateBook.fillCaches(); window.__idleMark = 1;"
                          " setTimeout(() => location.reload(), 0); return true;");
  wait_for([&] { return page_says(app.view, "return !window.__idleMark && document.readyState === 'complete';"); },
           "the page to load the book");
  must_eval(app.view, "const w = document.getElementById('welcome'); if (w) w.remove(); return true;");
  if (views.empty()) {
    for (const auto& id : must_eval(app.view, "return PAGES.map((p) => p[0]).concat(['einstellungen']);"))
      views.push_back(id.get<std::string>());
  }

  // Another window of the same program, to take the focus away from `main`.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(other), 200, 100);
  gtk_window_move(GTK_WINDOW(other), 1600, 900);

  auto focus_main = [&] {
    gtk_widget_hide(other);
    gtk_window_deiconify(window);
    gtk_window_present(window);
    wait_for([&] { return gtk_window_is_active(window) && page_says(app.view, "return document.hasFocus();"); },
             "the window to take the focus");
  };
  auto focus_other = [&] {
    gtk_widget_show(other);
    gtk_window_present(GTK_WINDOW(other));
    wait_for([&] { return !gtk_window_is_active(window) && page_says(app.view, "return !document.hasFocus();"); },
             "the window to lose the focus");
  };
  auto minimise = [&] {
    gtk_widget_hide(other);
    gtk_window_iconify(window);
    wait_for([&] {
      GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window));
      return w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED);
    }, "the window to be minimised");
  };

  std::printf("CPU, %% of one core over %.0f s (program = this process, web = the web view's processes)\n", seconds);
  std::printf("%-15s %-11s %8s %8s %8s\n", "view", "window", "program", "web", "total");
  for (const auto& id : views) {
    focus_main();
    must_eval(app.view, "location.hash = " + json("#" + id).dump() +
                            "; await document.fonts.ready;"
                            " await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
                            " return true;");
    // Let the view's loads, pictures and first drawing end before measuring:
    // the first seconds of a view cost more than the hours after them.
    if (id == "jobs") {
      wait_for([&] { return page_says(app.view, "return JOBS_STATE !== 'loading' && JOBS.length > 0;"); }, "the jobs");
      must_eval(app.view, "const few = JOBS; JOBS = Array.from({ length: " + std::to_string(jobs) +
                              " }, (_, i) => ({ ...few[i % few.length], id: 'bench-' + i })); render(); return true;");
      if (scrolled) {
        must_eval(app.view, "const m = document.getElementById('main'); let h = 0;"
                                " while (m.scrollHeight !== h) {"
                                "   h = m.scrollHeight; m.scrollTop = h;"
                                "   await new Promise((r) => setTimeout(r, 300)); }"
                                " m.scrollTop = 0; return true;");
      }
    }
    measure(6);
    // What keeps the view moving: its running animations, and the frames the page asks for within a second.
    const json moving = must_eval(app.view,
        "const running = document.getAnimations().filter((a) => a.playState === 'running').length;"
        " let frames = 0; const real = window.requestAnimationFrame;"
        " window.requestAnimationFrame = (f) => { frames += 1; return real.call(window, f); };"
        " await new Promise((r) => setTimeout(r, 1000)); window.requestAnimationFrame = real;"
        " return { running, frames, active: document.activeElement && (document.activeElement.id || document.activeElement.tagName) };");
    std::fprintf(stderr, "%s: %s\n", id.c_str(), moving.dump().c_str());
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"focused", focus_main}, {"unfocused", focus_other}, {"minimised", minimise}};
    for (const auto& [name, enter] : states) {
      enter();
      measure(2);
      const auto [mine, others] = measure(seconds);
      std::printf("%-15s %-11s %8.1f %8.1f %8.1f\n", id.c_str(), name, mine, others, mine + others);
      std::fflush(stdout);
    }
  }
  gtk_widget_destroy(other);
  app.shell->shut_down();
  return 0;
} catch (const std::exception& e) {
  std::cerr << "idle_cpu_bench: " << e.what() << "\n";
  return 1;
}
