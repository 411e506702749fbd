// The running shell on GTK and WebKitGTK.
#pragma once
#include <map>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/command_router.hpp"
#include "shell/gtk/web_view.hpp"
#include "shell/shell.hpp"

namespace quorva::shell::gtk {

class GtkShell final : public ShellApp, public RunningShell {
 public:
  GtkShell(ShellParts parts, app::AppContext context);
  ~GtkShell() override;

  const app::AppContext& context() const override { return context_; }
  Result<void> create_window(WindowDescription description) override;
  [[noreturn]] void run() override;

  // Calls the setup hook once, as the event loop does when it is ready.
  void start();
  // Runs the event loop until the last window closes; gives its exit code.
  int run_loop();
  // Refuses further calls, releases the web views and the web context and
  // lets WebKit's own processes finish their work (page storage is written
  // to disk then).
  void shut_down();
  WebKitWebView* web_view(const std::string& label) const;
  GtkWindow* window(const std::string& label) const;

 private:
  std::string data_dir() const;
  Result<void> init_web_context(const std::string& language);

  app::AppContext context_;
  std::vector<Plugin> plugins_;
  std::shared_ptr<CommandRouter> router_;
  SetupHook setup_;
  std::string bridge_key_;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, BuiltWindow> windows_;
  int exit_code_ = 0;
};

}  // namespace quorva::shell::gtk
