/*
 * Builds the built-in plugin list: one "app" plugin that answers a few identity queries as JSON
 * text, and placeholder plugins for the other names that answer every command with an unavailable
 * error.
 */
#include "shell/core_plugins.hpp"

#include <nlohmann/json.hpp>

namespace quorva::shell {
namespace {

std::string version_text(const app::SemVer& v) {
  // For example 1.4.2 with pre "rc.1" and build "abc" gives "1.4.2-rc.1+abc"; empty parts are left
  // out.
  std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) text += "-" + v.pre;
  if (!v.build.empty()) text += "+" + v.build;
  return text;
}

void unavailable(std::string_view plugin, std::string_view command, Resolver& resolver) {
  resolver(CommandAnswer::failure("Command plugin:" + std::string(plugin) + "|" + std::string(command) +
                                  " is not available in this shell"));
}

Plugin app_plugin() {
  return Plugin{"app", {}, [](std::string_view command, const Payload&, Resolver resolver,
                              const app::AppContext& context) {
    // Each value goes through nlohmann::json, so strings arrive quoted and true as the bare
    // literal.
    auto answer = [&](const nlohmann::json& value) { resolver(CommandAnswer::value(value.dump())); };
    if (command == "name") return answer(context.identity.name);
    if (command == "version") return answer(version_text(context.identity.version));
    if (command == "identifier") return answer(context.config.identifier);
    if (command == "shell_version") return answer(QUORVA_SHELL_VERSION);
    if (command == "supports_multiple_windows") return answer(true);
    // Any other command gets the same unavailable error as the placeholder plugins.
    unavailable("app", command, resolver);
  }};
}

Plugin unavailable_plugin(std::string name) {
  // The name is captured by value so the handler still has it after this function returns.
  return Plugin{name, {}, [name](std::string_view command, const Payload&, Resolver resolver,
                                 const app::AppContext&) { unavailable(name, command, resolver); }};
}

}  // namespace

std::vector<Plugin> core_plugins() {
  std::vector<Plugin> plugins{app_plugin()};
  for (const char* name : {"event", "image", "menu", "path", "resources", "tray", "webview", "window"})
    plugins.push_back(unavailable_plugin(name));
  return plugins;
}

}  // namespace quorva::shell
