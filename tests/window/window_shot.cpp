// Takes a screenshot of the real dashboard window, for looking at views as a
// user sees them. Not a test: tools/window-shot.sh runs it on a private display.
//
//   window_shot OUT.png WIDTHxHEIGHT [--seed FILE.json] [--hash ROUTE] [--script BODY]
//
// --seed: local-storage items ({"key": "text", ...}) set before the page is
//         loaded again, so the page starts from them.
// --hash: the route to show, e.g. "#jobs".
// --script: an async function body run in the page last (e.g. to open a dialog).
// The backend is the local HTTPS test server with tests/support/backend-files.
#include <gtk/gtk.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "shell/gtk/test_access.hpp"
#include "support/read_file.hpp"
#include "window/direct_backend.hpp"
#include "window/window_fixture.hpp"

using namespace quorva::testing;
namespace gtkshell = quorva::shell::gtk;

namespace {

nlohmann::json must_eval(const RunningApp& app, const std::string& body) {
  auto result = gtkshell::evaluate(app.view, body, std::chrono::seconds(30));
  if (!result) throw std::runtime_error("script failed: " + result.error());
  return nlohmann::json::parse(result.value());
}

// The page is drawn once fonts are in and two frames have passed.
const char* const kSettled =
    "await document.fonts.ready;"
    "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));"
    "return true;";

GdkPixbuf* grab(GtkWindow* window) {
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w));
}

bool same_pixels(GdkPixbuf* a, GdkPixbuf* b) {
  if (!a || !b || gdk_pixbuf_get_byte_length(a) != gdk_pixbuf_get_byte_length(b)) return false;
  return memcmp(gdk_pixbuf_read_pixels(a), gdk_pixbuf_read_pixels(b), gdk_pixbuf_get_byte_length(a)) == 0;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 3) {
    std::cerr << "usage: window_shot OUT.png WIDTHxHEIGHT [--seed FILE.json] [--hash ROUTE] [--script BODY]\n";
    return 2;
  }
  const std::string out = argv[1];
  int width = 0, height = 0;
  if (sscanf(argv[2], "%dx%d", &width, &height) != 2) throw std::runtime_error("size must be WIDTHxHEIGHT");
  std::string seed, hash, script;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seed") seed = read_file(argv[i + 1]);
    else if (flag == "--hash") hash = argv[i + 1];
    else if (flag == "--script") script = argv[i + 1];
    else throw std::runtime_error("unknown option " + flag);
  }

  gtk_init(nullptr, nullptr);
  HttpsBackend backend;
  RunningApp app = start_app(backend.options());
  // The web view's own loads of the backend (catalogue, tools, guides) reach
  // the test server too; the page starts again below to load them.
  DirectBackend direct(app.view, backend);
  if (seed.empty()) seed = "{}";
  GtkWindow* window = app.shell->window("main");

  gtk_window_unmaximize(window);
  gtkshell::spin_until([&] { return !gtk_window_is_maximized(window); }, std::chrono::seconds(10));
  gtk_window_resize(window, width, height);
  gtkshell::spin_until(
      [&] {
        return gtk_widget_get_allocated_width(GTK_WIDGET(app.view)) == width &&
               gtk_widget_get_allocated_height(GTK_WIDGET(app.view)) == height;
      },
      std::chrono::seconds(10));

  if (!seed.empty()) {
    must_eval(app, "const items = " + seed +
                       ";\nfor (const [k, v] of Object.entries(items))"
                       " { const text = typeof v === 'string' ? v : JSON.stringify(v);"
                       "   if (k === KEY) __quorvaStore.write(text); else localStorage.setItem(k, text); }"
                       "window.__shotMark = 1; return true;");
    must_eval(app, "setTimeout(() => location.reload(), 0); return true;");
    gtkshell::spin_until(
        [&] {
          auto r = gtkshell::evaluate(app.view, "return !window.__shotMark && document.readyState === 'complete';",
                                      std::chrono::seconds(2));
          return r && r.value() == "true";
        },
        std::chrono::seconds(30));
  }
  must_eval(app, "const w = document.getElementById('welcome'); if (w) w.remove(); return true;");
  if (!hash.empty()) must_eval(app, "location.hash = " + nlohmann::json(hash).dump() + "; return true;");
  if (!script.empty()) must_eval(app, script);
  must_eval(app, kSettled);

  // The screen has settled when two grabs a moment apart are alike.
  GdkPixbuf* last = nullptr;
  GdkPixbuf* now = nullptr;
  gtkshell::spin_until(
      [&] {
        if (last) g_object_unref(last);
        last = now;
        gtkshell::spin_until([] { return false; }, std::chrono::milliseconds(250));
        now = grab(window);
        return same_pixels(last, now);
      },
      std::chrono::seconds(10));
  GError* error = nullptr;
  if (!gdk_pixbuf_save(now, out.c_str(), "png", &error, nullptr)) {
    std::cerr << "cannot write " << out << ": " << error->message << "\n";
    return 1;
  }
  std::cout << out << " " << gdk_pixbuf_get_width(now) << "x" << gdk_pixbuf_get_height(now) << "\n";
  if (last) g_object_unref(last);
  g_object_unref(now);
  app.shell->shut_down();
  return 0;
} catch (const std::exception& e) {
  std::cerr << "window_shot: " << e.what() << "\n";
  return 1;
}
