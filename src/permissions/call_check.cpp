#include "permissions/call_check.hpp"

namespace quorva::permissions {
namespace {

bool grant_admits(const CommandGrant& grant, const Caller& caller) {
  if (!caller.local) return false;  // every grant of this table is for local documents
  for (const auto& p : grant.webviews)
    if (p.matches(caller.webview)) return true;
  for (const auto& p : grant.windows)
    if (p.matches(caller.window)) return true;
  return false;
}

bool any_admits(const std::map<std::string, std::vector<CommandGrant>>& grants, std::string_view command,
                const Caller& caller) {
  auto it = grants.find(std::string(command));
  if (it == grants.end()) return false;
  for (const auto& grant : it->second)
    if (grant_admits(grant, caller)) return true;
  return false;
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace

CallDecision check_call(const PermissionTable& table, std::string_view command, const Caller& caller) {
  const bool is_plugin = command.starts_with("plugin:");
  if (any_admits(table.denied, command, caller)) return {Route::refused, not_allowed_text(command)};
  const bool admitted = any_admits(table.allowed, command, caller);
  // The table holds no manifest for the application's own commands, so those
  // pass without a grant, but only from the application's own documents.
  if (!admitted && (is_plugin || !caller.local)) return {Route::refused, not_allowed_text(command)};
  return {is_plugin ? Route::plugin : Route::application, {}};
}

std::string not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace quorva::permissions
