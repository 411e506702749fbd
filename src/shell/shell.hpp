// The desktop web-view shell as the application sees it: a builder with
// plugins, a command handler and a setup hook; windows with web views. Plain
// C++: the toolkit behind it lives in shell/gtk/ alone.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.hpp"
#include "common/invocation.hpp"
#include "common/result.hpp"

namespace quorva::shell {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct InitScript {
  std::string source;
  bool main_frame_only = true;
};

struct Size {
  int width = 0, height = 0;
};

// A window with its web view. Defaults are the shell's own.
struct WindowDescription {
  std::string label;
  std::string url;  // an application path, such as "index.html"
  std::string title = "Quorva";
  Size inner_size{800, 600};
  std::optional<Size> min_inner_size;
  bool maximized = false;
  // The window's colour, and the web view's until its page is loaded (so
  // nothing flashes); then white, which is what framed documents show.
  std::optional<Rgba> background;
  std::vector<InitScript> init_scripts;
  // The page's language, such as "de-DE": its form controls show and read
  // dates and numbers in that language's forms, whatever the desktop's.
  // Empty: the desktop's. (WebKit takes it for every window of the program.)
  std::string language;
};

class ShellApp {
 public:
  virtual ~ShellApp() = default;
  virtual const app::AppContext& context() const = 0;
  // Creates the window and its web view on the event-loop thread; fails when
  // a window with that label exists or the web view cannot be made.
  virtual Result<void> create_window(WindowDescription description) = 0;
};

using SetupHook = std::function<Result<void>(ShellApp&)>;

// Commands "plugin:<name>|<command>" are handed to the plugin of that name.
struct Plugin {
  std::string name;
  std::vector<InitScript> page_scripts;  // added to every web view
  std::function<void(std::string_view command, const Payload& args, Resolver resolver,
                     const app::AppContext& context)>
      handle;
};

// Everything the toolkit backend needs to build the running shell.
struct ShellParts {
  std::vector<Plugin> plugins;
  CommandHandler command_handler;
  SetupHook setup;
};

class RunningShell {
 public:
  virtual ~RunningShell() = default;
  // Runs the event loop on this thread until the application quits, then
  // ends the process with the loop's exit code.
  [[noreturn]] virtual void run() = 0;
};

class Builder {
 public:
  static Builder with_defaults() { return Builder{}; }
  Builder& plugin(Plugin p) {
    parts_.plugins.push_back(std::move(p));
    return *this;
  }
  Builder& invoke_handler(CommandHandler handler) {
    parts_.command_handler = std::move(handler);
    return *this;
  }
  Builder& setup(SetupHook hook) {
    parts_.setup = std::move(hook);
    return *this;
  }
  // Creates the event loop and the shell's built-in command groups.
  Result<std::unique_ptr<RunningShell>> build(app::AppContext context) &&;

 private:
  ShellParts parts_;
};

// Implemented by the toolkit backend (shell/gtk).
Result<std::unique_ptr<RunningShell>> build_backend(ShellParts parts, app::AppContext context);

inline Result<std::unique_ptr<RunningShell>> Builder::build(app::AppContext context) && {
  return build_backend(std::move(parts_), std::move(context));
}

}  // namespace quorva::shell
