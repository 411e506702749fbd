// Where a page's command goes: refused by the permission check, to a plugin,
// or to the application's command handler.
#pragma once
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/call_check.hpp"
#include "shell/shell.hpp"

namespace quorva::shell {

class CommandRouter {
 public:
  CommandRouter(const app::AppContext& context, std::vector<Plugin> plugins, CommandHandler handler);

  // Answers every call exactly once through `resolver`, now or later. The
  // caller's labels need only live for the call itself.
  void dispatch(std::string command, Payload args, const permissions::Caller& caller, Resolver resolver) const;

  // From now on every call is refused at once: the program is ending.
  void close() { closed_ = true; }
  bool closed() const { return closed_; }

  const std::vector<Plugin>& plugins() const { return plugins_; }

 private:
  const app::AppContext& context_;
  std::vector<Plugin> plugins_;
  CommandHandler handler_;
  std::atomic<bool> closed_{false};
};

// The answer to a call made while the program ends.
inline constexpr const char* closing_text = "the program is closing";

}  // namespace quorva::shell
