/*
 * Builds the opener plugin, whose handler takes an open_url request through a fixed series of
 * checks before handing the address to the launcher: the argument's shape, no chosen program, the
 * permission scope, then a shared rate limit. Every path ends in exactly one resolver call, a
 * failure text or a value. In the scope, deny patterns win over allow patterns.
 */
#include "shell/opener.hpp"

#include <memory>

#include "permissions/wildcard.hpp"
#include "shell/launch_limits.hpp"
#include "shell/embedded_scripts.hpp"

namespace quorva::shell {
namespace {

// Only entries that are objects with a string "url" take part; any other entry is passed over, not
// treated as an error.
bool any_matches(const std::vector<nlohmann::json>& values, std::string_view url) {
  for (const auto& v : values) {
    if (v.is_object() && v.contains("url") && v["url"].is_string() &&
        permissions::WildcardPattern(v["url"].get<std::string>()).matches(url))
      return true;
  }
  return false;
}

std::string arg_error(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(reason);
}

}  // namespace

// With no opener scope nothing is admitted, and a url that any deny entry matches is refused even
// when an allow entry matches it too.
bool opener_allows(const permissions::PermissionTable& table, std::string_view url) {
  auto it = table.plugin_scopes.find("opener");
  if (it == table.plugin_scopes.end()) return false;
  return !any_matches(it->second.deny, url) && any_matches(it->second.allow, url);
}

Plugin opener_plugin(UrlLauncher launcher) {
  // Whatever asks (the page, a frame's navigation), the desktop is not flooded.
  auto limit = std::make_shared<RateLimit>(opener_burst, opener_refill);
  // The handler holds the limit through a shared pointer, so every copy of it draws on the same
  // tokens: with opener_burst 10, an eleventh open_url in the same moment fails until a second has
  // earned one back.
  return Plugin{
      "opener",
      {InitScript{std::string(embedded::opener_click_script), false}},
      [launcher = std::move(launcher), limit](std::string_view command, const Payload& args, Resolver resolver,
                                       const app::AppContext& context) {
        if (command == "open_url") {
          const auto* json = std::get_if<nlohmann::json>(&args);
          if (!json || !json->is_object() || !json->contains("url"))
            return resolver(CommandAnswer::failure(
                arg_error("url", "open_url", "command open_url missing required key url")));
          const auto& url_value = (*json)["url"];
          if (!url_value.is_string())
            return resolver(CommandAnswer::failure(
                arg_error("url", "open_url", "invalid type: " + std::string(url_value.type_name()) +
                                                 ", expected a string")));
          const std::string url = url_value.get<std::string>();
          // A "with" key that is present and not null is refused at once, before the scope is
          // looked at.
          if (json->contains("with") && !(*json)["with"].is_null())
            return resolver(CommandAnswer::failure("Not allowed to open url " + url + " with a chosen program"));
          if (!opener_allows(context.permissions, url))
            return resolver(CommandAnswer::failure("Not allowed to open url " + url));
          // The limit is only asked once the scope admits the url, so refused addresses use up no
          // tokens.
          if (!limit->take(LimitClock::now()))
            return resolver(CommandAnswer::failure("Not allowed to open url " + url + ": too many in a short time"));
          auto opened = launcher(url);
          // A launch that succeeds answers with the JSON text null; a failed one passes the
          // launcher's error text on.
          return resolver(opened ? CommandAnswer::value("null") : CommandAnswer::failure(opened.error()));
        }
        if (command == "reveal_item_in_dir")
          return resolver(CommandAnswer::failure("Showing a file in its folder is not supported by this shell"));
        // Any other command name under this plugin is answered with a not-found failure.
        resolver(CommandAnswer::failure("Command plugin:opener|" + std::string(command) + " not found"));
      }};
}

}  // namespace quorva::shell
