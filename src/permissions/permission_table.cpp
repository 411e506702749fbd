/*
 * Builds the compiled-in permission table from the manifest data: a core manifest whose default
 * group lists the plugin groups, one manifest per plugin with allow-/deny- permission pairs, a
 * grant for window main per granted command, and the opener's URL scope. Only table.allowed
 * receives entries; table.denied stays empty, so no call is refused by a deny grant from this
 * table.
 */
#include "permissions/permission_table.hpp"

#include <algorithm>

#include "permissions/permission_data.hpp"

namespace quorva::permissions {

// Example: ("allow", "set_app_theme") gives "allow-set-app-theme"; only underscores change, case
// and all other characters stay.
std::string permission_name(std::string_view prefix, std::string_view command) {
  std::string name(prefix);
  name += '-';
  for (char c : command) name += c == '_' ? '-' : c;
  return name;
}

namespace {

PluginPermissions manifest_for(const PluginCommands& plugin) {
  PluginPermissions manifest;
  manifest.default_group.identifier = "default";
  for (std::string_view command : plugin.granted)
    manifest.default_group.permissions.push_back(permission_name("allow", command));
  for (std::string_view extra : plugin.extra_defaults)
    manifest.default_group.permissions.emplace_back(extra);

  // Each command gets a pair: allow-x lists x as allowed, deny-x lists it as denied, and neither
  // has a scope; insert_or_assign keeps one entry per name, so a command listed twice still yields
  // a single pair.
  auto add = [&](std::string_view command) {
    NamedPermission allow{permission_name("allow", command), {std::string(command)}, {}, {}, {}};
    NamedPermission deny{permission_name("deny", command), {}, {std::string(command)}, {}, {}};
    manifest.permissions.insert_or_assign(allow.identifier, std::move(allow));
    manifest.permissions.insert_or_assign(deny.identifier, std::move(deny));
  };
  for (std::string_view command : plugin.granted) add(command);
  for (std::string_view command : plugin.others) add(command);
  return manifest;
}

std::vector<nlohmann::json> url_scope_values() {
  std::vector<nlohmann::json> values;
  for (std::string_view pattern : opener_url_scope())
    values.push_back(nlohmann::json{{"url", std::string(pattern)}});
  return values;
}

}  // namespace

PermissionTable build_permission_table() {
  PermissionTable table;

  PluginPermissions core;
  core.default_group.identifier = "default";
  for (std::string_view group : core_default_groups())
    core.default_group.permissions.emplace_back(group);
  table.manifests.insert_or_assign("core", std::move(core));

  for (const PluginCommands& plugin : plugin_commands()) {
    PluginPermissions manifest = manifest_for(plugin);
    // Only the opener gets allow-default-urls, whose allow scope holds the URL patterns and whose
    // deny scope stays unset.
    if (plugin.key == "opener") {
      NamedPermission urls{"allow-default-urls", {}, {}, url_scope_values(), std::nullopt};
      manifest.permissions.insert_or_assign(urls.identifier, std::move(urls));
    }
    table.manifests.insert_or_assign(std::string(plugin.key), std::move(manifest));

    // The granted commands are exactly those the default group allows.
    for (std::string_view command : plugin.granted) {
      // The context keeps its local default; the grant names window main and no webview.
      CommandGrant grant;
      grant.windows.emplace_back("main");
      // Example: plugin name "window" and command "inner_size" give "plugin:window|inner_size",
      // the form check_call looks up.
      std::string key = "plugin:" + std::string(plugin.name) + "|" + std::string(command);
      table.allowed.insert_or_assign(std::move(key), std::vector<CommandGrant>{std::move(grant)});
    }
  }

  // The same URL patterns are stored again as the opener's plugin-wide allow scope, with no deny
  // entries.
  table.plugin_scopes.insert_or_assign("opener", PluginScope{url_scope_values(), {}});
  return table;
}

}  // namespace quorva::permissions
