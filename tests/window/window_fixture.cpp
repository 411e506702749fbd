/*
 * Starts the program's own shell for window tests and drives it as a user would. start_app builds
 * the shell with the link opener recording into a process-wide list and waits for the dashboard
 * page. eval and the user_* helpers then go through its web view, the latter by handing synthetic
 * GDK button and key events to gtk_main_do_event. close_like_the_user ends a run, and
 * run_step_in_child re-runs one disabled test of this binary in a fresh process, so a second start
 * reads what the first one left on disk.
 */
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app_context.hpp"
#include "assets/embedded_assets.hpp"
#include "commands/dispatcher.hpp"
#include "shell/gtk/test_access.hpp"
#include "shell/opener.hpp"
#include "window/setup_main_window.hpp"

namespace quorva::testing {

std::vector<std::string>& opened_urls() {
  // Shared by every app started in this process; nothing here clears it, so tests clear it
  // themselves before counting.
  static std::vector<std::string> urls;
  return urls;
}

RunningApp start_app(const proxy::ExchangeOptions& backend) {
  auto builder = shell::Builder::with_defaults();
  // Each address is recorded instead of reaching the system, and the call reports success.
  builder.plugin(shell::opener_plugin([](const std::string& url) -> Result<void> {
           opened_urls().push_back(url);
           return {};
         }))
      .invoke_handler([backend](CommandInvocation&& call) {
        return commands::handle_invoke_on(std::move(call), runtime::Runtime::global(), backend);
      })
      .setup(window::setup_main_window);

  auto built = std::move(builder).build(app::build_app_context(assets::embedded_frontend_assets()));
  if (!built) throw std::runtime_error(built.error());
  RunningApp app;
  app.owner = std::move(built).value();
  // The rest of the fixture uses the GTK shell's own calls, through this pointer.
  app.shell = dynamic_cast<shell::gtk::GtkShell*>(app.owner.get());
  app.shell->start();
  app.view = app.shell->web_view("main");

  const bool ready = shell::gtk::spin_until(
      [&] {
        auto state = shell::gtk::evaluate(app.view, "return document.readyState + ' ' + location.pathname;",
                                          patience);
        // evaluate gives JSON text, hence the quoted string; the path must match too, so a page
        // that has not yet reached the dashboard never counts as ready.
        return state && state.value() == "\"complete /quorva-dashboard/index.html\"";
      },
      2 * patience);
  if (!ready) throw std::runtime_error("the dashboard page did not load");
  return app;
}

nlohmann::json eval(const RunningApp& app, const std::string& body) {
  auto result = shell::gtk::evaluate(app.view, body, patience);
  // A failed script is a nonfatal test failure and yields null JSON, so the test goes on.
  if (!result) ADD_FAILURE() << "script failed: " << result.error() << "\n" << body;
  return result ? nlohmann::json::parse(result.value()) : nlohmann::json();
}

int answer_dialogs(void* data) {
  auto* answers = static_cast<DialogAnswers*>(data);
  std::vector<GtkWidget*> dialogs;
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w; w = w->next)
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      dialogs.push_back(GTK_WIDGET(g_object_ref(w->data)));
  g_list_free(all);
  for (GtkWidget* d : dialogs) {
    if (!GTK_IS_FILE_CHOOSER(d)) {
      answers->seen.push_back(G_OBJECT_TYPE_NAME(d));
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
    } else if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d)); chosen && answers->choose == chosen) {
      answers->seen.push_back(G_OBJECT_TYPE_NAME(d));
      answers->accepted += 1;
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
      g_free(chosen);
    } else {
      g_free(chosen);
      gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(d), answers->choose.c_str());
    }
    g_object_unref(d);
  }
  // Continuing keeps the timer answering dialogs until the caller removes it.
  return G_SOURCE_CONTINUE;
}

void user_click(WebKitWebView* view, int x, int y) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops a reference to the event's window, so each event takes its own.
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.button = 1;
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

namespace {

void send_key(WebKitWebView* view, GdkEventType type, guint keyval, guint16 keycode,
              GdkModifierType modifiers = GdkModifierType(0)) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(window)));
  GdkEvent* event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.hardware_keycode = keycode;
  event->key.state = modifiers;
  gdk_event_set_device(event, keyboard);
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

void user_key_press(WebKitWebView* view) {
  // Shift alone counts as a key press and types nothing.
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) send_key(view, type, GDK_KEY_Shift_L, 50);
}

void user_types_key(WebKitWebView* view, guint keyval, guint16 keycode, GdkModifierType modifiers) {
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) send_key(view, type, keyval, keycode, modifiers);
}

void user_types(WebKitWebView* view, const std::string& text) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  for (char c : text) {
    // Each byte becomes one keyval; the cast stops bytes above 127 from turning negative.
    const guint keyval = gdk_unicode_to_keyval(static_cast<unsigned char>(c));
    GdkKeymapKey* keys = nullptr;
    gint found = 0;
    gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &found);
    // The first key the keymap has for the keyval is used, or key code 0 if it has none.
    user_types_key(view, keyval, found > 0 ? keys[0].keycode : 0);
    g_free(keys);
  }
}

void user_holds_key(WebKitWebView* view, int repeats) {
  // `repeats` 2 sends three presses and then one release.
  for (int i = 0; i <= repeats; ++i) send_key(view, GDK_KEY_PRESS, GDK_KEY_a, 38);
  send_key(view, GDK_KEY_RELEASE, GDK_KEY_a, 38);
}

void user_does(const RunningApp& app, const std::string& script) {
  // The invisible 40x40 button sits above everything at the top left, so a click at 20,20 hits it;
  // it removes itself before the script runs, and the newline stops a script ending in a line
  // comment from swallowing the closing brace.
  eval(app, "const b = document.createElement('button'); b.id = 'user-does';"
            "b.style.cssText = 'position:fixed;left:0;top:0;width:40px;height:40px;z-index:2147483647;opacity:0';"
            "b.addEventListener('click', () => { b.remove(); " + script + "\n});"
            "document.body.appendChild(b); return true;");
  user_click(app.view, 20, 20);
}

void user_click_on(const RunningApp& app, const std::string& selector) {
  // The selector goes in as a JSON string literal; the point is the rounded middle of the element
  // after scrolling.
  const nlohmann::json at = eval(app, "const e = document.querySelector(" + nlohmann::json(selector).dump() + ");"
                                      "e.scrollIntoView({ block: 'center', inline: 'center' });"
                                      "const r = e.getBoundingClientRect();"
                                      "return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };");
  user_click(app.view, at.value("x", 0), at.value("y", 0));
}

bool size_window(const RunningApp& app, int width, int height) {
  GtkWindow* w = app.shell->window("main");
  gtk_window_unmaximize(w);
  gtk_window_resize(w, width, height);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // The size is compared as text, e.g. 1024 by 700 as "1024x700".
  return shell::gtk::spin_until([&] { return eval(app, "return innerWidth + 'x' + innerHeight;") == size; }, patience);
}

void close_like_the_user(RunningApp& app) {
  gtk_window_close(app.shell->window("main"));
  // Shut_down follows once the window is gone, or once patience runs out.
  shell::gtk::spin_until([&] { return app.shell->window("main") == nullptr; }, patience);
  app.shell->shut_down();
}

// Kills this process's web content processes as a crash would; how many.
int kill_web_processes() {
  int killed = 0;
  const std::string me = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    // Only numeric entries of /proc are processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself contain spaces or parentheses, so the last ')' ends it;
    // the state letter is at close+2 and the parent id starts at close+4. "123 (WebKitWebProces) S
    // 456 ..." gives state 'S' and parent 456.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    const std::string comm = stat.substr(open + 1, close - open - 1);
    const std::string rest = stat.substr(close + 4);
    // The kernel cuts process names to 15 characters. Zombies are skipped, and only direct
    // children of this process are killed.
    if (comm.starts_with("WebKitWebProces") && stat[close + 2] != 'Z' && rest.substr(0, rest.find(' ')) == me) {
      kill(std::stoi(pid), SIGKILL);
      ++killed;
    }
  }
  return killed;
}

int run_step_in_child(const std::string& suite, const std::string& name, const std::string& data_home) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!data_home.empty()) setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    const std::string filter = "--gtest_filter=" + suite + "." + name;
    // The child re-executes this binary through /proc/self/exe, running just the one step,
    // disabled or not.
    execl("/proc/self/exe", "window-step", filter.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the exit handlers of the forked copy.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by signal gives 128 plus its number, e.g. SIGKILL gives 137, so it never reads as
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace quorva::testing
