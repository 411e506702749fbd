/*
 * Checks the table built by build_permission_table: eleven manifests and their permission counts,
 * and allowed keys that are exactly the commands named by each manifest's default group, written
 * as "plugin:<name>|<command>". It also checks the hyphenated permission ids, the opener URL scope
 * shared between a permission and its plugin, and the wildcard matcher that grants use for window
 * labels.
 */
#include <gtest/gtest.h>

#include <set>

#include "permissions/permission_table.hpp"

using namespace quorva::permissions;

TEST(PermissionTable, HoldsElevenManifestsWith337PermissionsAnd94Grants) {
  const PermissionTable table = build_permission_table();
  EXPECT_EQ(table.manifests.size(), 11u);
  std::size_t named = 0;
  for (const auto& [key, manifest] : table.manifests) named += manifest.permissions.size();
  EXPECT_EQ(named, 337u);
  EXPECT_EQ(table.allowed.size(), 94u);
  // Every grant sits in the allowed map, and the denied map stays empty.
  EXPECT_TRUE(table.denied.empty());

  // These counts add up to the 337 checked above. The bare "core" manifest names no permissions of
  // its own.
  const std::vector<std::pair<std::string, std::size_t>> per_plugin = {
      {"core", 0},       {"core:app", 32},   {"core:event", 8},      {"core:image", 10},
      {"core:menu", 44}, {"core:path", 16},  {"core:resources", 2},  {"core:tray", 24},
      {"core:webview", 36}, {"core:window", 158}, {"opener", 7}};
  for (const auto& [key, count] : per_plugin) {
    ASSERT_TRUE(table.manifests.contains(key)) << key;
    EXPECT_EQ(table.manifests.at(key).permissions.size(), count) << key;
  }
}

TEST(PermissionTable, GrantsAreExactlyWhatTheDefaultGroupsAllow) {
  const PermissionTable table = build_permission_table();
  std::set<std::string> from_defaults;
  for (const auto& [key, manifest] : table.manifests) {
    if (key == "core") continue;
    // "core:window" becomes "window" and "opener" stays as it is, which gives keys such as
    // "plugin:window|close" or "plugin:opener|open_url".
    const std::string plugin = key.starts_with("core:") ? key.substr(5) : key;
    for (const auto& id : manifest.default_group.permissions) {
      const auto& perm = manifest.permissions.at(id);
      for (const auto& cmd : perm.allowed_commands) from_defaults.insert("plugin:" + plugin + "|" + cmd);
    }
  }
  std::set<std::string> granted;
  for (const auto& [key, grants] : table.allowed) {
    granted.insert(key);
    // Each granted command carries exactly one grant. Its first window pattern matches "main"
    // exactly and fails "main2", so there is no prefix match.
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_TRUE(grants[0].windows.at(0).matches("main"));
    EXPECT_FALSE(grants[0].windows.at(0).matches("main2"));
  }
  EXPECT_EQ(granted, from_defaults);
  EXPECT_TRUE(granted.contains("plugin:opener|open_url"));
  EXPECT_FALSE(granted.contains("plugin:opener|open_path"));
  EXPECT_FALSE(granted.contains("plugin:window|close"));
}

TEST(PermissionTable, NamesPermissionsWithHyphensAndKeepsTheUrlScope) {
  const PermissionTable table = build_permission_table();
  const auto& menu = table.manifests.at("core:menu").permissions;
  EXPECT_EQ(menu.at("allow-set-as-app-menu").allowed_commands.at(0), "set_as_app_menu");
  EXPECT_EQ(menu.at("deny-set-as-app-menu").denied_commands.at(0), "set_as_app_menu");

  // allow-default-urls allows no command itself. It only carries a URL scope.
  const auto& urls = table.manifests.at("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.allowed_commands.empty());
  ASSERT_TRUE(urls.scope_allow.has_value());
  const auto& scope = table.plugin_scopes.at("opener").allow;
  ASSERT_EQ(scope.size(), 4u);
  EXPECT_EQ(scope[0]["url"], "mailto:*");
  EXPECT_EQ(scope[3]["url"], "https://*");
  EXPECT_EQ(*urls.scope_allow, scope);
}

// "*" matches any run, empty or containing slashes. Without a star the whole text must match.
// "a*a" needs at least two characters, so "a" fails.
TEST(Wildcard, StarMatchesAnyRunIncludingSlashes) {
  struct Case { const char* pattern; const char* text; bool match; };
  const Case cases[] = {
      {"https://*", "https://example.org/a/b?c", true}, {"https://*", "http://example.org", false},
      {"mailto:*", "mailto:", true},  {"main", "main", true}, {"main", "mainx", false},
      {"a*b*c", "a-b-b-c", true},     {"a*c", "ab", false},   {"*", "", true},
      {"*.localhost", "x.localhost", true}, {"a*a", "a", false}};
  for (const auto& c : cases)
    EXPECT_EQ(WildcardPattern(c.pattern).matches(c.text), c.match) << c.pattern << " ~ " << c.text;
}
