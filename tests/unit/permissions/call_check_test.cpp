/*
 * Checks how check_call routes a command for a caller. Plugin commands granted to the local main
 * window go to the plugin, and lh_fetch goes to the application. Everything else is refused with
 * an ACL text that names the command as given. The three callers differ only in their first flag
 * or in their two labels.
 */
#include <gtest/gtest.h>

#include "permissions/call_check.hpp"

using namespace quorva::permissions;

TEST(CallCheck, RoutesByGrantOriginAndName) {
  const PermissionTable table = build_permission_table();
  const Caller main_local{true, "main", "main"};
  const Caller main_remote{false, "main", "main"};
  const Caller other_window{true, "other", "other"};
  struct Case { const char* command; Caller caller; Route route; const char* error; };
  // "LH_FETCH" still reaches the application. The refusal texts repeat each command exactly as it
  // was passed in.
  const Case cases[] = {
      {"plugin:opener|open_url", main_local, Route::plugin, ""},
      {"plugin:app|version", main_local, Route::plugin, ""},
      {"plugin:opener|open_path", main_local, Route::refused,
       "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:window|close", main_local, Route::refused, "Command plugin:window|close not allowed by ACL"},
      {"plugin:app|exit", main_local, Route::refused, "Command plugin:app|exit not allowed by ACL"},
      {"plugin:opener|open_url", main_remote, Route::refused,
       "Command plugin:opener|open_url not allowed by ACL"},
      {"plugin:opener|open_url", other_window, Route::refused,
       "Command plugin:opener|open_url not allowed by ACL"},
      {"lh_fetch", main_local, Route::application, ""},
      {"LH_FETCH", main_local, Route::application, ""},
      {"lh_fetch", main_remote, Route::refused, "Command lh_fetch not allowed by ACL"},
  };
  for (const auto& c : cases) {
    const CallDecision d = check_call(table, c.command, c.caller);
    EXPECT_EQ(d.route, c.route) << c.command;
    EXPECT_EQ(d.error, c.error) << c.command;
  }
}

TEST(CallCheck, NotFoundTextCarriesTheNameExactly) {
  // The trailing space is kept in the name, so two spaces come before "not found".
  EXPECT_EQ(not_found_text("lh_fetch "), "Command lh_fetch  not found");
}
