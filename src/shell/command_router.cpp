/*
 * Routes one page command along one of four paths: refused because the router is closing, refused
 * by the permission check, passed to a named plugin, or handed to the application handler. Each
 * path either calls the resolver or passes it on to code that answers.
 */
#include "shell/command_router.hpp"

namespace quorva::shell {

CommandRouter::CommandRouter(const app::AppContext& context, std::vector<Plugin> plugins,
                             CommandHandler handler)
    : context_(context), plugins_(std::move(plugins)), handler_(std::move(handler)) {}

void CommandRouter::dispatch(std::string command, Payload args, const permissions::Caller& caller,
                             Resolver resolver) const {
  if (closed_) {
    resolver(CommandAnswer::failure(closing_text));
    return;
  }
  const auto decision = permissions::check_call(context_.permissions, command, caller);

  if (decision.route == permissions::Route::refused) {
    resolver(CommandAnswer::failure(decision.error));
    return;
  }
  if (decision.route == permissions::Route::plugin) {
    // "plugin:<name>|<command>"
    const std::string_view rest = std::string_view(command).substr(7);
    // The substr(7) skips the "plugin:" prefix, so "plugin:app|name" yields plugin "app" and
    // command "name"; text without '|' matches no plugin and ends in not found.
    const auto bar = rest.find('|');
    const std::string_view name = rest.substr(0, bar);
    for (const Plugin& plugin : plugins_) {
      if (plugin.name == name && bar != std::string_view::npos) {
        plugin.handle(rest.substr(bar + 1), args, std::move(resolver), context_);
        return;
      }
    }
    resolver(CommandAnswer::failure(permissions::not_found_text(command)));
    return;
  }

  // The webview label is copied because the caller's labels only live for this call, while the
  // handler may answer later.
  CommandInvocation invocation{std::move(command), std::move(args), std::string(caller.webview),
                               std::move(resolver)};
  if (!handler_ || !handler_(std::move(invocation))) {
    // A declining handler leaves the invocation untouched.
    invocation.resolver(CommandAnswer::failure(permissions::not_found_text(invocation.command)));
  }
}

}  // namespace quorva::shell
