// Save and start-up with a large stored state, in the program's own window
// and engine: the way the page stores its state today (a file the host
// writes) side by side with local storage (JSON text under one key), in one
// run on one page.
//
//   state_store_bench [--saves N] [--starts N]   (defaults 15 and 7)
//
// save:     the page's save() against `localStorage.setItem(KEY, JSON.stringify(S))`
//           on the same state, taking turns; milliseconds in the page. Each
//           save starts with the last one's file in place, as between two
//           actions of the user's (a save right after another waits for it).
// start-up: from the start of the page's load to the first frame after the
//           day overview is drawn (performance.now() in the page), with the
//           state in the host's file against the state in local storage.
// Books: 5,000 invoices with a photo (what local storage can still hold), and
// 50,000 invoices with 3,000 bookings, a photo and the caches.
// Run it on a private display with fresh data folders: bench/state/run.sh.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/gtk/test_access.hpp"
#include "support/read_file.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

json run(const RunningApp& app, const std::string& body) {
  auto r = gtkshell::evaluate(app.view, body, std::chrono::minutes(5));
  if (!r) throw std::runtime_error("page script failed: " + r.error());
  return json::parse(r.value());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

fs::path state_file(const RunningApp& app) {
  return fs::path(g_get_user_data_dir()) / app.shell->context().config.identifier / "state" / "quorva-dashboard.v1.json";
}

// Loads the page again in a new web process and gives the milliseconds from
// the load's start to the first frame after the day overview was drawn.
double restart(const RunningApp& app) {
  // A web process of its own, as at a start of the program: nothing of the
  // last page's storage is held in it. The last write is in place first.
  run(app, "if (window.__quorvaStore) __quorvaStore.read(); window.__benchOld = 1; return true;");
  webkit_web_view_terminate_web_process(app.view);
  webkit_web_view_reload(app.view);
  json drawn;
  const bool ok = gtkshell::spin_until(
      [&] {
        auto r = gtkshell::evaluate(app.view, "return window.__benchOld ? null : window.__drawnAt ?? null;",
                                    std::chrono::seconds(5));
        if (!r) return false;
        drawn = json::parse(r.value());
        return drawn.is_number();
      },
      std::chrono::minutes(2));
  if (!ok) throw std::runtime_error("the page did not come back");
  if (run(app, "return !!document.querySelector('#main .heutekpis');") != true)
    throw std::runtime_error("no day overview after the start");
  return drawn.get<double>();
}

struct Row {
  std::string book;
  double chars = 0;
  double save_local = -1, save_file = -1, start_local = -1, start_file = -1;
  std::string local_note;
};

Row measure(const RunningApp& app, const std::string& book_js, const std::string& name, const std::string& state_expr,
            bool caches, int saves, int starts) {
  Row row;
  row.book = name;
  // The book is set and saved by the page, then tried in local storage.
  row.chars = run(app, book_js + "S = stateFrom(" + state_expr + ");" + (caches ? "__stateBook.fillCaches();" : "") +
                           "if (!save()) throw new Error('save failed'); return JSON.stringify(S).length;")
                  .get<double>();
  const json fits = run(app, "try { localStorage.setItem(KEY, JSON.stringify(S)); return true; }"
                             " catch (e) { return e.name; }");
  const bool local_fits = fits == true;
  if (!local_fits) row.local_note = fits.get<std::string>();

  std::vector<double> local, file;
  for (int i = 0; i < saves; ++i) {
    // As between two actions of the user's: the last save's file is in place.
    file.push_back(run(app, "__quorvaStore.read(); const t = performance.now(); if (!save()) throw new Error('save failed');"
                            " return performance.now() - t;").get<double>());
    if (local_fits)
      local.push_back(run(app, "const t = performance.now(); localStorage.setItem(KEY, JSON.stringify(S));"
                               " return performance.now() - t;").get<double>());
  }
  row.save_file = median(file);

  if (local_fits) row.save_local = median(local);

  // Start-ups, taking turns: the state in the host's file, then the same
  // state only in local storage (as an earlier version kept it).
  run(app, "__quorvaStore.read(); return true;");  // waits for the last write to be in place
  const std::string file_text = read_file(state_file(app));
  std::vector<double> from_file, from_local;
  for (int i = 0; i < starts; ++i) {
    from_file.push_back(restart(app));
    if (!local_fits) continue;
    fs::remove(state_file(app));
    // A start that finds the file in place has removed the copy in local storage.
    run(app, "localStorage.setItem(KEY, JSON.stringify(S)); return true;");
    from_local.push_back(restart(app));
    if (fs::exists(state_file(app))) throw std::runtime_error("the start saved: not a start from local storage");
    std::ofstream(state_file(app), std::ios::binary) << file_text;
  }
  row.start_file = median(from_file);
  if (local_fits) row.start_local = median(from_local);
  run(app, "localStorage.removeItem(KEY); return true;");
  return row;
}

std::string cell(double ms) {
  if (ms < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", ms);
  return text;
}

}  // namespace

int main(int argc, char** argv) try {
  int saves = 15, starts = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--saves") saves = std::atoi(argv[i + 1]);
    else if (arg == "--starts") starts = std::atoi(argv[i + 1]);
  }
  gtk_init(nullptr, nullptr);
  const char* source = std::getenv("QUORVA_SOURCE_DIR");
  const std::string book_js = read_file(fs::path(source ? source : QUORVA_SOURCE_DIR_DEFAULT) / "tests/support/state-book.js") + "\n";

  RunningApp app = start_app();
  // Marks the first frame after the page's scripts have drawn its first view.
  WebKitUserScript* mark = webkit_user_script_new(
      "addEventListener('DOMContentLoaded', () => requestAnimationFrame(() => setTimeout(() => {"
      " window.__drawnAt = performance.now(); }, 0)));",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(app.view), mark);
  webkit_user_script_unref(mark);
  restart(app);

  std::vector<Row> rows;
  rows.push_back(measure(app, book_js, "5,000 invoices, photo", "__stateBook.state(5000, 0)", false, saves, starts));
  rows.push_back(measure(app, book_js, "50,000 invoices, 3,000 bookings, photo, caches", "__stateBook.state(50000, 3000)",
                         true, saves, starts));

  std::printf("median ms (saves %d, start-ups %d); local storage = the state as JSON under one key\n", saves, starts);
  std::printf("%-48s %12s %14s %14s %15s %15s\n", "book", "characters", "save: local", "save: file",
              "start: local", "start: file");
  for (const Row& r : rows) {
    std::printf("%-48s %12.0f %14s %14s %15s %15s%s\n", r.book.c_str(), r.chars, cell(r.save_local).c_str(),
                cell(r.save_file).c_str(), cell(r.start_local).c_str(), cell(r.start_file).c_str(),
                r.local_note.empty() ? "" : ("   (local storage: " + r.local_note + ")").c_str());
  }
  close_like_the_user(app);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "state_store_bench: %s\n", e.what());
  return 1;
}
