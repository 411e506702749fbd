#include <gtest/gtest.h>

#include "app/app_context.hpp"
#include "assets/embedded_assets.hpp"
#include "shell/command_router.hpp"
#include "shell/core_plugins.hpp"
#include "shell/opener.hpp"

using namespace quorva;
using nlohmann::json;

namespace {

struct Harness {
  app::AppContext context = app::build_app_context(assets::embedded_frontend_assets());
  std::vector<std::string> opened;
  std::vector<std::string> handled;
  shell::CommandRouter router{context, plugins(), [this](CommandInvocation&& call) {
                                if (call.command != "lh_fetch") return false;
                                handled.push_back(call.command);
                                call.resolver(CommandAnswer::value("\"taken\""));
                                return true;
                              }};

  std::vector<shell::Plugin> plugins() {
    auto all = shell::core_plugins();
    all.push_back(shell::opener_plugin([this](const std::string& url) -> Result<void> {
      opened.push_back(url);
      return {};
    }));
    return all;
  }

  CommandAnswer call(const std::string& command, Payload args, bool local = true, const std::string& window = "main") {
    CommandAnswer answer{false, "<no answer>"};
    int answers = 0;
    router.dispatch(command, std::move(args), permissions::Caller{local, window, window}, [&](CommandAnswer a) {
      answer = std::move(a);
      ++answers;
    });
    EXPECT_EQ(answers, 1) << command;
    return answer;
  }
};

}  // namespace

TEST(CommandRouter, AnswersEveryCallOnceByTheTableThePluginsAndTheHandler) {
  Harness h;
  struct Case { const char* command; json args; bool local; bool ok; const char* text; };
  const Case cases[] = {
      {"plugin:app|name", json::object(), true, true, "\"Quorva Dashboard\""},
      {"plugin:app|identifier", json::object(), true, true, "\"de.brenvik.quorvadashboard\""},
      {"plugin:opener|open_url", {{"url", "https://example.org"}}, true, true, "null"},
      {"plugin:opener|open_url", {{"url", "javascript:alert(1)"}}, true, false, "Not allowed to open url javascript:alert(1)"},
      {"plugin:opener|open_url", {{"url", 5}}, true, false,
       "invalid args `url` for command `open_url`: invalid type: number, expected a string"},
      {"plugin:opener|open_url", json::object(), true, false,
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {"plugin:opener|open_url", {{"url", "https://example.org"}}, false, false,
       "Command plugin:opener|open_url not allowed by ACL"},
      {"plugin:window|title", json::object(), true, false, "Command plugin:window|title is not available in this shell"},
      {"plugin:nosuch|thing", json::object(), true, false, "Command plugin:nosuch|thing not allowed by ACL"},
      {"lh_fetch", json::object(), true, true, "\"taken\""},
      {"lh_fetch", json::object(), false, false, "Command lh_fetch not allowed by ACL"},
      {"Lh_fetch", json::object(), true, false, "Command Lh_fetch not found"},
  };
  for (const Case& c : cases) {
    const CommandAnswer a = h.call(c.command, c.args, c.local);
    EXPECT_EQ(a.ok, c.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(a.text, c.text) << c.command << " " << c.args.dump();
  }
  EXPECT_EQ(h.opened, std::vector<std::string>{"https://example.org"});
  EXPECT_EQ(h.handled, std::vector<std::string>{"lh_fetch"});
}

TEST(CommandRouter, AnotherWindowGetsNoGrant) {
  Harness h;
  const CommandAnswer a = h.call("plugin:app|name", json::object(), true, "other");
  EXPECT_EQ(a.text, "Command plugin:app|name not allowed by ACL");
}

TEST(Opener, ScopeNeedsTheWholeAddressToMatch) {
  const auto table = permissions::build_permission_table();
  for (const char* url : {"http://a", "https://a/b?c#d", "mailto:x@y", "tel:+49"})
    EXPECT_TRUE(shell::opener_allows(table, url)) << url;
  for (const char* url : {"file:///etc/passwd", "sms:123", "HTTPS://a", " https://a", "ftp://a", ""})
    EXPECT_FALSE(shell::opener_allows(table, url)) << url;
}
