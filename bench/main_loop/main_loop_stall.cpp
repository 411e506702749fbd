// How long the GTK main loop stops answering while large work passes through
// the shell. A high-priority 1 ms timer stamps every turn of the loop; the
// longest gap between two stamps is the longest stall (what a user sees as a
// frozen window). Each case runs ROUNDS times (argument 1, default 5); the
// median and the worst of the rounds are printed, with an idle loop as base.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "build_settings.hpp"
#include "shell/gtk/file_drops.hpp"
#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;
using Clock = std::chrono::steady_clock;

namespace {

// The timer runs at high priority every 1 ms and can only fire when the loop gets a turn, so the
// gap between two firings is how long the loop was busy; firings at 0, 1, 2 and 352 ms give a
// longest gap of 350 ms.
struct StallMeter {
  Clock::time_point last = Clock::now();
  double longest_ms = 0;
  guint source = 0;

  // Resets last and longest_ms, so the first gap is measured from start and not from construction;
  // the timer holds this, so the meter must be stopped before it is destroyed.
  void start() {
    last = Clock::now();
    longest_ms = 0;
    source = g_timeout_add_full(G_PRIORITY_HIGH, 1, [](gpointer self) -> gboolean {
      auto* m = static_cast<StallMeter*>(self);
      const auto now = Clock::now();
      m->longest_ms = std::max(m->longest_ms, std::chrono::duration<double, std::milli>(now - m->last).count());
      m->last = now;
      return G_SOURCE_CONTINUE;
    }, this, nullptr);
  }
  double stop() {
    g_source_remove(source);
    return longest_ms;
  }
};

// Returns failures as text starting with "error: " rather than throwing, so measure can spot them
// with a search.
std::string page_text(const RunningApp& app, const std::string& body) {
  auto r = gtkshell::evaluate(app.view, body, std::chrono::seconds(120));
  return r ? r.value() : "error: " + r.error();
}

// Starts the work, then waits for the page to say it is done; the stall of the whole.
double measure(const RunningApp& app, const std::function<void()>& start) {
  // Clears the marker before timing, so a value left by the previous case cannot end the wait at
  // once.
  page_text(app, "window.__done = null; return true;");
  StallMeter meter;
  meter.start();
  start();
  std::string done;
  // spin_until turns the main loop while polling, which also lets the stall timer fire; the stall
  // is still returned after the 180 s limit, only with a warning.
  const bool finished = gtkshell::spin_until([&] {
    done = page_text(app, "return window.__done;");
    return done != "null";
  }, std::chrono::seconds(180));
  const double stall = meter.stop();
  if (!finished || done.find("error") != std::string::npos) std::fprintf(stderr, "case did not finish: %s\n", done.c_str());
  return stall;
}

// Sorts a copy of the samples; the median is the element at size / 2, which is index 2 of 5 and
// the upper middle for an even count.
void report(const char* name, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::printf("%-28s median %8.1f ms   worst %8.1f ms   (", name, samples[samples.size() / 2], samples.back());
  for (double s : samples) std::printf(" %.1f", s);
  std::printf(" )\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Rounds are at least 1; a non-numeric argument gives 0 from atoi and so becomes 1.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!gtk_init_check(nullptr, nullptr)) return 2;
  HttpsBackend backend;
  RunningApp app = start_app(backend.options());
  // Waits until the main window is maximised before measuring; the wait's result is not checked.
  gtkshell::spin_until([&] { return gtk_window_is_maximized(app.shell->window("main")); }, std::chrono::seconds(30));
  page_text(app, "document.getElementById('welcome')?.remove(); return true;");

  const std::string lh = std::string(quorva::settings::backend_origin);
  const std::filesystem::path dropped = std::filesystem::temp_directory_path() / "quorva-bench-drop.csv";
  {
    std::ofstream out(dropped, std::ios::binary);
    const std::string line = "2026-01-05;Miete Lager Hafenstraße;-800,00\n";
    // Appends whole lines until at least 60 MiB is written, so the file ends at the first multiple
    // of the line length at or above that size.
    for (std::size_t written = 0; written < 60u * 1024 * 1024; written += line.size()) out << line;
  }
  gchar* uri = g_filename_to_uri(dropped.c_str(), nullptr, nullptr);
  const std::string drop_uri = uri;
  g_free(uri);
  // Installed once in capture phase; cancelling dragover is what lets the page accept the drop,
  // and the drop handler reports the file's size (or -1) as the finish marker.
  page_text(app, "if (!window.__dropProbe) document.addEventListener('drop', (e) => {"
                 "  e.preventDefault(); const f = e.dataTransfer.files[0]; window.__done = f ? f.size : -1; }, true);"
                 "document.addEventListener('dragover', (e) => e.preventDefault(), true);"
                 "window.__dropProbe = true; return true;");

  std::vector<double> idle, reply, argument, drop;
  for (int round = 0; round < rounds; ++round) {
    // Baseline: nothing runs for 1.5 s but the page's own timer, which sets the marker.
    idle.push_back(measure(app, [&] { page_text(app, "setTimeout(() => { window.__done = 1; }, 1500); return true;"); }));
    reply.push_back(measure(app, [&] {
      page_text(app, "window.__quorvaBridge.invoke('lh_fetch', { url: '" + lh + "/gzip-big', method: 'GET' })"
                     ".then((r) => { window.__done = r.body.length; }, (e) => { window.__done = 'error ' + e; });"
                     "return true;");
    }));
    argument.push_back(measure(app, [&] {
      // A 48 MiB string is passed as the bridge call's argument; the marker gets the reply's
      // status.
      page_text(app, "const body = 'x'.repeat(48 * 1024 * 1024);"
                     "window.__quorvaBridge.invoke('lh_fetch', { url: '" + lh + "/empty', method: 'POST', body })"
                     ".then((r) => { window.__done = r.status; }, (e) => { window.__done = 'error ' + e; });"
                     "return true;");
    }));
    drop.push_back(measure(app, [&] { gtkshell::hand_files_to_page(app.view, {drop_uri}, 400, 300); }));
  }
  std::printf("Longest main-loop stall per case, %d rounds:\n", rounds);
  report("idle loop (1.5 s)", idle);
  report("64 MiB lh_fetch reply", reply);
  report("48 MiB lh_fetch argument", argument);
  report("60 MiB file drop", drop);
  // Deletes the generated file after all rounds have used it.
  std::filesystem::remove(dropped);
  return 0;
}
