#include "proxy/header_rules.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "proxy/exchange.hpp"

namespace quorva::proxy {
namespace {

using namespace std::literals;

TEST(ReplyHeaders, FirstLineOfEachNameLowerCasedAndOnlyCleanAsciiKept) {
  const HeaderLines lines = {
      {"Set-Cookie", " first=1 "},
      {"set-cookie", "second=2"},
      {"X-Umlaut", " gr\xc3\xbc\xc3\x9f" "e"},
      {"x-umlaut", "later-valid"},      // the first line decides: the name stays out
      {"X-Broken", "\xc3("},            // not UTF-8
      {"X-Tab", "\ta\tb\t"},            // trimmed, inner tab kept
      {"X-Empty", "   "},
      {"Content-Type", "text/plain"},
      {"Bad Name", "x"},                // not a token
  };
  const TextMap headers = reply_headers(lines);
  EXPECT_EQ(headers.size(), 4u);
  EXPECT_EQ(headers.at("set-cookie"), "first=1");
  EXPECT_EQ(headers.at("x-tab"), "a\tb");
  EXPECT_EQ(headers.at("x-empty"), "");
  EXPECT_EQ(headers.at("content-type"), "text/plain");
  EXPECT_FALSE(headers.contains("x-umlaut"));
  EXPECT_FALSE(headers.contains("x-broken"));
}

TEST(RequestHeaderRules, TokensAndSendableValues) {
  EXPECT_TRUE(is_token("X-Custom_1!#$%&'*+.^`|~"));
  for (const char* bad : {"", "a b", "a:b", "a\"b", "ä", "a(b)", "a\nb"}) EXPECT_FALSE(is_token(bad)) << bad;
  EXPECT_TRUE(is_sendable_header_value("text/html; q=0.9\t ~"));
  EXPECT_TRUE(is_sendable_header_value(""));
  // Views of literals, so the NUL inside one stays part of the value.
  for (const std::string_view bad : {"a\r\nb"sv, "\x7f"sv, "gr\xc3\xbc" "n"sv, "a\0b"sv}) {
    EXPECT_FALSE(is_sendable_header_value(bad)) << bad;
  }
}

TEST(Redirects, WhichResponsesAreFollowed) {
  struct Case {
    long status;
    bool location;
    const char* method;
    int followed;
    RedirectAction action;
    const char* next_method;
  };
  const Case cases[] = {
      {200, true, "GET", 0, RedirectAction::reply, ""},
      {399, true, "GET", 0, RedirectAction::reply, ""},
      {302, false, "GET", 0, RedirectAction::reply, ""},
      {301, true, "GET", 0, RedirectAction::follow, "GET"},
      {302, true, "HEAD", 0, RedirectAction::follow, "HEAD"},
      {303, true, "POST", 0, RedirectAction::follow, "GET"},
      {302, true, "OPTIONS", 0, RedirectAction::follow, "GET"},
      {307, true, "GET", 0, RedirectAction::follow, "GET"},
      {308, true, "TRACE", 3, RedirectAction::follow, "TRACE"},
      {307, true, "POST", 0, RedirectAction::reply, ""},
      {308, true, "PUT", 0, RedirectAction::reply, ""},
      {300, true, "GET", 0, RedirectAction::reply, ""},
      {304, true, "GET", 0, RedirectAction::reply, ""},
      {302, true, "GET", 4, RedirectAction::too_many, ""},
      {304, false, "GET", 4, RedirectAction::too_many, ""},  // the count is checked first
      {200, true, "GET", 4, RedirectAction::reply, ""},
  };
  for (const auto& c : cases) {
    const auto d = decide_redirect(c.status, c.location, c.method, c.followed);
    EXPECT_EQ(d.action, c.action) << c.status << " " << c.method << " after " << c.followed;
    if (c.action == RedirectAction::follow) {
      EXPECT_EQ(d.method, c.next_method) << c.status << " " << c.method;
    }
  }
}

}  // namespace
}  // namespace quorva::proxy
