// Where a page's command goes: refused by the permission check, to a plugin,
// or to the application's command handler.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace quorva::shell {

struct CallOrigin {
  bool local = false;    // the document's origin is the application's own
  std::string window;    // label of the calling window
  std::string webview;   // label of the calling web view
};

class CommandRouter {
 public:
  CommandRouter(const app::AppContext& context, std::vector<Plugin> plugins, CommandHandler handler);

  // Answers every call exactly once through `resolver`, now or later.
  void dispatch(std::string command, Payload args, const CallOrigin& origin, Resolver resolver) const;

  const std::vector<Plugin>& plugins() const { return plugins_; }

 private:
  const app::AppContext& context_;
  std::vector<Plugin> plugins_;
  CommandHandler handler_;
};

}  // namespace quorva::shell
