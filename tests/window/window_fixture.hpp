// One running shell for the window tests: the program's own composition,
// with the link opener's system call replaced by a recorder and the backend
// mapped to a local HTTPS server.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/gtk/gtk_shell.hpp"
#include "support/https_backend.hpp"

namespace quorva::testing {

// How long a window test waits for a condition before it gives up: generous,
// so a machine under load is slow, never wrong.
inline constexpr std::chrono::seconds patience{60};

struct RunningApp {
  std::unique_ptr<shell::RunningShell> owner;
  shell::gtk::GtkShell* shell = nullptr;
  WebKitWebView* view = nullptr;
};

// Addresses the link opener was asked to open.
std::vector<std::string>& opened_urls();

// Builds and starts the shell, and waits until the dashboard page is ready.
RunningApp start_app(const proxy::ExchangeOptions& backend = {});

// Runs `body` (an async function body) in the page; its returned value as JSON.
nlohmann::json eval(const RunningApp& app, const std::string& body);

// The user's own input, as GTK delivers it to the web view: a click of the
// primary button at a point of the view (CSS pixels), a press of the Shift
// key. Each counts as one user action for what the page may start outside.
void user_click(WebKitWebView* view, int x, int y);
void user_key_press(WebKitWebView* view);

// One key typed: its press and release (`keycode` the X key code; `modifiers`
// such as GDK_SHIFT_MASK held with it).
void user_types_key(WebKitWebView* view, guint keyval, guint16 keycode,
                    GdkModifierType modifiers = GdkModifierType(0));

// Each character of `text` typed, with the key code the keyboard has for it.
void user_types(WebKitWebView* view, const std::string& text);

// A key held down: its press, `repeats` more presses as the keyboard's
// auto-repeat sends them, then its release.
void user_holds_key(WebKitWebView* view, int repeats);

// A real click of the user's on the middle of the first element matching
// `selector` (scrolled into view first).
void user_click_on(const RunningApp& app, const std::string& selector);

// Runs `script` in the page as the handler of a real click of the user's
// (on a button laid over the page's top left corner for that one click).
void user_does(const RunningApp& app, const std::string& script);

// Takes window `main` out of its maximized state and gives it a client area
// of `width` x `height`; true once the page sees that size.
bool size_window(const RunningApp& app, int width, int height);

// Closes window `main` and lets the event loop wind down, as when the user closes it.
void close_like_the_user(RunningApp& app);

// Kills this process's web content processes with SIGKILL, as a crash would; how many.
int kill_web_processes();

// Runs the test `suite.name` (a DISABLED_ step) of this binary in a child
// process, so that a program can be started afresh on the same data; with
// `data_home`, that is the child's XDG_DATA_HOME. Gives the exit status.
int run_step_in_child(const std::string& suite, const std::string& name, const std::string& data_home = "");

// The dialogs GTK shows for the page, answered from a timer (which also runs
// inside a dialog's own loop): a file chooser picks `choose` and accepts it,
// any other dialog is cancelled. `seen` names every dialog answered.
struct DialogAnswers {
  std::vector<std::string> seen;
  std::string choose;
  int accepted = 0;
};
int answer_dialogs(void* answers);  // a GSourceFunc: g_timeout_add(100, answer_dialogs, &answers)

// A test suite sharing one running program, whose backend is the local HTTPS
// test server; a suite with more to set up extends SetUpTestSuite.
class AppSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    backend_ = new HttpsBackend();
    app_ = new RunningApp(start_app(backend_->options()));
  }
  static void TearDownTestSuite() {
    delete app_;
    delete backend_;
    app_ = nullptr;
    backend_ = nullptr;
  }
  static nlohmann::json page(const std::string& body) { return eval(*app_, body); }

  static inline HttpsBackend* backend_ = nullptr;
  static inline RunningApp* app_ = nullptr;
};

}  // namespace quorva::testing
