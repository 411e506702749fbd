/*
 * Tests start_lh_fetch end to end. Each call starts the task on a two-worker runtime against the
 * shared HTTPS test backend and waits for its single answer. Refused addresses and argument errors
 * come back as not-ok texts. Completed exchanges come back as compact JSON with status, headers
 * and a base64 body, and a failed exchange comes back as its error text unchanged.
 */
#include "proxy/command_task.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_settings.hpp"
#include "support/answers.hpp"
#include "support/https_backend.hpp"

namespace quorva::proxy {
namespace {

using nlohmann::json;

class LhFetch : public ::testing::Test {
 protected:
  // If no answer arrives, the test fails and gets a default CommandAnswer, so the caller's own
  // checks still run.
  CommandAnswer call(Payload payload) {
    testing::Answers answers;
    start_lh_fetch(std::move(payload), answers.resolver(), runtime_, backend_->options());
    auto answer = answers.wait();
    EXPECT_TRUE(answer) << "no answer";
    return answer.value_or(CommandAnswer{});
  }

  static std::string url(const std::string& path) { return std::string(quorva::settings::backend_origin) + path; }

  runtime::Runtime runtime_{{.workers = 2}};
  testing::HttpsBackend* backend_ = &testing::shared_backend();
};

TEST_F(LhFetch, RefusalsAndArgumentErrorsAreAnsweredAsTexts) {
  const std::string origin(quorva::settings::backend_origin);
  // The bare origin without a slash is refused just like a foreign host. A foreign URL without a
  // method gives the argument error instead, so the arguments are read before the address is
  // checked.
  const std::pair<json, std::string> cases[] = {
      {json{{"url", origin}, {"method", "GET"}}, "nicht erlaubt"},
      {json{{"url", "https://example.org/"}, {"method", "GET"}}, "nicht erlaubt"},
      {json{{"url", "https://example.org/"}},
       "invalid args `method` for command `lh_fetch`: command lh_fetch missing required key method"},
      {json::array(), "invalid args `url` for command `lh_fetch`: command lh_fetch missing required key url"},
  };
  for (const auto& [payload, text] : cases) {
    const auto answer = call(payload);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, text) << payload.dump();
  }
}

TEST_F(LhFetch, ReplyIsCompactJsonWithBase64Body) {
  auto answer = call(json{{"url", url("/one")}, {"method", "GET"}, {"body", nullptr}, {"headers", json::object()}});
  ASSERT_TRUE(answer.ok) << answer.text;
  // rfind at position 0 checks the prefix: status comes first, then headers, and body closes the
  // object.
  EXPECT_EQ(answer.text.rfind("{\"status\":200,\"headers\":{", 0), 0u) << answer.text;
  // "QQ==" is the base64 of the one-byte body "A".
  EXPECT_TRUE(answer.text.ends_with("},\"body\":\"QQ==\"}")) << answer.text;
  // compact, keys in order: writing it back out gives the same text
  EXPECT_EQ(nlohmann::ordered_json::parse(answer.text).dump(), answer.text);

  answer = call(json{{"url", url("/status/404")}, {"method", "GET"}});
  ASSERT_TRUE(answer.ok) << answer.text;
  const auto reply = json::parse(answer.text);
  EXPECT_EQ(reply["status"], 404);
  EXPECT_EQ(reply["body"], "c3RhdHVzIDQwNA==");  // "status 404"
  // An empty body is encoded as an empty string, not left out.
  EXPECT_EQ(json::parse(call(json{{"url", url("/empty")}, {"method", "GET"}}).text)["body"], "");
}

TEST_F(LhFetch, ExchangeFailuresReachThePageUnchanged) {
  const auto answer = call(json{{"url", url("/loop")}, {"method", "GET"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, url("/loop") + ": Too Many Redirects: reached max redirects (5)");
}

}  // namespace
}  // namespace quorva::proxy
