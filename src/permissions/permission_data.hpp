// The permission manifests as data: for each plugin the commands its default
// group allows and those it does not; each has an allow and a deny permission.
#pragma once
#include <span>
#include <string_view>

namespace quorva::permissions {

struct PluginCommands {
  std::string_view key;                         // manifest key, e.g. "core:window"
  std::string_view name;                        // plugin name in command keys, e.g. "window"
  std::span<const std::string_view> granted;    // commands the default group allows
  std::span<const std::string_view> others;     // commands that exist but are not granted
  std::span<const std::string_view> extra_defaults;  // default-group entries that are not commands
};

// Every plugin with commands, in manifest key order ("core" itself has none).
std::span<const PluginCommands> plugin_commands();

// The core manifest's default group: the nine plugin default groups.
std::span<const std::string_view> core_default_groups();

// The link opener's URL scope, in order.
std::span<const std::string_view> opener_url_scope();

}  // namespace quorva::permissions
