// The compiled-in permission table for the shell's built-in commands.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "permissions/wildcard.hpp"

namespace quorva::permissions {

struct PermissionGroup {
  std::string identifier;
  std::vector<std::string> permissions;
};

struct NamedPermission {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
};

struct PluginPermissions {
  PermissionGroup default_group;
  std::map<std::string, NamedPermission> permissions;
};

enum class ExecutionContext { local };

struct CommandGrant {
  ExecutionContext context = ExecutionContext::local;
  std::vector<WildcardPattern> windows;   // compiled when the table is built
  std::vector<WildcardPattern> webviews;
};

struct PluginScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct PermissionTable {
  std::map<std::string, PluginPermissions> manifests;
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
  std::map<std::string, PluginScope> plugin_scopes;
};

// Builds the table from the data in permission_data.cpp.
PermissionTable build_permission_table();

// "allow-" / "deny-" + the command with underscores turned into hyphens.
std::string permission_name(std::string_view prefix, std::string_view command);

}  // namespace quorva::permissions
