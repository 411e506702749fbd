// Decides where a page's command goes, from the permission table and the caller.
#pragma once
#include <string>
#include <string_view>

#include "permissions/permission_table.hpp"

namespace quorva::permissions {

struct Caller {
  bool local = false;          // the document's origin is the application's own
  std::string_view window;     // label of the calling window
  std::string_view webview;    // label of the calling web view
};

enum class Route {
  refused,      // answer with `error`
  plugin,       // a "plugin:" command that a grant admits
  application,  // hand to the application's command handler
};

struct CallDecision {
  Route route = Route::refused;
  std::string error;
};

CallDecision check_call(const PermissionTable& table, std::string_view command, const Caller& caller);

// The shell's answer when the application declines a command.
std::string not_found_text(std::string_view command);

}  // namespace quorva::permissions
