#include "shell/gtk/gtk_shell.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/app_origin.hpp"
#include "common/fatal.hpp"
#include "runtime/runtime.hpp"
#include "shell/core_plugins.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/gtk/single_instance.hpp"

namespace quorva::shell {

Result<std::unique_ptr<RunningShell>> build_backend(ShellParts parts, app::AppContext context) {
  // Arguments are the program's to ignore: GTK must not parse them either.
  if (!gtk_init_check(nullptr, nullptr)) return make_error("failed to initialise GTK: no display available");
  auto shell = std::make_unique<gtk::GtkShell>(std::move(parts), std::move(context));
  return std::unique_ptr<RunningShell>(std::move(shell));
}

namespace gtk {
namespace {
// How long the program waits at exit for work the runtime still does.
constexpr std::chrono::seconds exit_grace{2};
// How long shutting down waits for WebKit's processes to end.
constexpr std::chrono::seconds webkit_exit_grace{15};
// The page's state file is named after its storage key.
constexpr const char* page_state_name = "quorva-dashboard.v1";

// Whether a child process of WebKit's (web, network) is still alive: not yet
// ended, or ended and not reaped.
bool webkit_children_running() {
  const std::string me = std::to_string(getpid());
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  if (!proc) return false;
  bool running = false;
  while (const char* entry = g_dir_read_name(proc)) {
    if (!g_ascii_isdigit(entry[0])) continue;
    gchar* stat = nullptr;
    if (!g_file_get_contents((std::string("/proc/") + entry + "/stat").c_str(), &stat, nullptr, nullptr)) continue;
    // "pid (comm) state ppid ...": comm may hold blanks, so read after its last ')'.
    const std::string_view line(stat);
    const auto close = line.rfind(')');
    const auto open = line.find('(');
    if (close != std::string_view::npos && open != std::string_view::npos && close + 4 < line.size()) {
      const std::string_view comm = line.substr(open + 1, close - open - 1);
      const char state = line[close + 2];
      const std::string_view rest = line.substr(close + 4);
      const std::string_view parent = rest.substr(0, rest.find(' '));
      if (parent == me && comm.starts_with("WebKit") && state != 'Z') running = true;
    }
    g_free(stat);
    if (running) break;
  }
  g_dir_close(proc);
  return running;
}

// The folder of the page's state store module: below the program's prefix
// when installed, else the build's own.
std::string web_extensions_dir() {
  if (gchar* exe = g_file_read_link("/proc/self/exe", nullptr)) {
    gchar* bin = g_path_get_dirname(exe);
    gchar* prefix = g_path_get_dirname(bin);
    gchar* installed = g_build_filename(prefix, QUORVA_WEB_EXTENSIONS_SUBDIR, nullptr);
    const std::string dir = g_file_test(installed, G_FILE_TEST_IS_DIR) ? installed : "";
    g_free(installed);
    g_free(prefix);
    g_free(bin);
    g_free(exe);
    if (!dir.empty()) return dir;
  }
  return QUORVA_WEB_EXTENSIONS_BUILD_DIR;
}
}  // namespace

GtkShell::GtkShell(ShellParts parts, app::AppContext context)
    : context_(std::move(context)), setup_(std::move(parts.setup)), bridge_key_(make_bridge_key()) {
  plugins_ = core_plugins();
  for (Plugin& p : parts.plugins) plugins_.push_back(std::move(p));
  router_ = std::make_shared<CommandRouter>(context_, plugins_, std::move(parts.command_handler));
  g_set_prgname(context_.config.identifier.c_str());
  g_set_application_name(context_.config.product_name.c_str());
}

GtkShell::~GtkShell() { shut_down(); }

// Page data (local storage above all, and the page's state) lives in the
// user's data folder for this application and so survives restarts.
std::string GtkShell::data_dir() const { return std::string(g_get_user_data_dir()) + "/" + context_.config.identifier; }

Result<void> GtkShell::init_web_context(const std::string& language) {
  const std::string data_dir = this->data_dir();
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + context_.config.identifier;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                  "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  if (!web_context_) return make_error("failed to create the web context");
  // WebKit gives form controls the locale of the preferred languages (the
  // desktop's by default), not the page's "lang".
  if (!language.empty()) {
    const gchar* const languages[] = {language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(web_context_, languages);
  }
  // The page's state lives in a file of the same folder, outside local
  // storage's 5 MB (page_store_extension.cpp); without the module the page
  // keeps it in local storage.
  const std::string extensions = web_extensions_dir();
  if (!g_file_test(extensions.c_str(), G_FILE_TEST_IS_DIR))
    g_printerr("page state store not found in %s: the page keeps its state in local storage\n", extensions.c_str());
  webkit_web_context_set_web_extensions_directory(web_context_, extensions.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      web_context_, g_variant_new("(sss)", (data_dir + "/state").c_str(), page_state_name, std::string(app_origin).c_str()));
  register_asset_scheme(web_context_, context_.assets);
  handle_downloads(web_context_);
  return {};
}

Result<void> GtkShell::create_window(WindowDescription description) {
  if (windows_.contains(description.label))
    return make_error("a window with label `" + description.label + "` already exists");
  if (!web_context_) {
    auto ready = init_web_context(description.language);
    if (!ready) return ready;
  }
  WebViewParts parts{web_context_, router_, bridge_key_, &plugins_, &context_};
  BuiltWindow built = build_window(description, parts);
  windows_.emplace(description.label, built);
  g_signal_connect(built.window, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer self) {
                     auto* shell = static_cast<GtkShell*>(self);
                     std::erase_if(shell->windows_, [w](const auto& kv) { return GTK_WIDGET(kv.second.window) == w; });
                     // The last window ends the event loop, when it runs (not
                     // when the windows go after it has ended).
                     if (shell->windows_.empty() && gtk_main_level() > 0) gtk_main_quit();
                   }),
                   this);
  return {};
}

void GtkShell::start() {
  if (!setup_) return;
  SetupHook hook = std::move(setup_);
  setup_ = nullptr;
  auto done = hook(*this);
  if (!done) fatal("Failed to setup app: error encountered during setup hook: " + done.error());
}

int GtkShell::run_loop() {
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer self) -> gboolean {
        static_cast<GtkShell*>(self)->start();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  return exit_code_;
}

void GtkShell::shut_down() {
  router_->close();
  for (auto& [label, built] : std::map<std::string, BuiltWindow>(windows_)) gtk_widget_destroy(GTK_WIDGET(built.window));
  windows_.clear();
  if (!web_context_) return;
  g_object_unref(web_context_);
  web_context_ = nullptr;
  // WebKit's own processes end once they hear that the session ended; the
  // network process writes the page's storage to disk first. Wait for that
  // (bounded), keeping the loop turning so the news goes out.
  const gint64 until = g_get_monotonic_time() + std::chrono::microseconds(webkit_exit_grace).count();
  while (webkit_children_running() && g_get_monotonic_time() < until) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
  }
}

void GtkShell::run() {
  // A second start brings the running dashboard forward and ends.
  if (!claim_single_instance(context_.config.identifier, data_dir(), [this] {
        if (!windows_.empty()) bring_to_front(windows_.begin()->second.window);
      })) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  const int code = run_loop();
  // The window has gone: a start while this copy ends opens a new window
  // (once this process has ended) instead of asking this one for it.
  give_up_single_instance();
  // In order: no new calls; the runtime's tasks ended (jobs not yet started
  // are cancelled, running ones get a bounded wait); windows and web views
  // released; then out.
  router_->close();
  const bool settled = runtime::Runtime::global().shutdown_within(exit_grace);
  shut_down();
  std::fflush(nullptr);
  // A job that still runs (an exchange waiting on the network) must not see
  // static objects destroyed under it: leave without running exit handlers.
  if (!settled) std::_Exit(code);
  std::exit(code);
}

WebKitWebView* GtkShell::web_view(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.web_view;
}

GtkWindow* GtkShell::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.window;
}

}  // namespace gtk
}  // namespace quorva::shell
