#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "build_settings.hpp"
#include "support/answers.hpp"
#include "support/https_backend.hpp"

namespace quorva::commands {
namespace {

using nlohmann::json;

CommandInvocation invocation(std::string name, Payload payload, Resolver resolver) {
  return {std::move(name), std::move(payload), "main", std::move(resolver)};
}

TEST(Dispatcher, OnlyTheExactNameIsTaken) {
  for (const char* name : {"LH_FETCH", "lh_fetch ", " lh_fetch", "lh_fetc", "lh_fetch1", "Lh_fetch", ""}) {
    testing::Answers answers;
    auto call = invocation(name, json{{"url", "x"}}, answers.resolver());
    EXPECT_FALSE(handle_invoke(std::move(call))) << '"' << name << '"';
    // the shell still holds the whole call, to answer "Command <name> not found"
    EXPECT_EQ(call.command, name);
    EXPECT_TRUE(call.resolver);
    EXPECT_EQ(std::get<json>(call.payload), json({{"url", "x"}}));
    EXPECT_EQ(answers.count(), 0u);
  }
}

TEST(Dispatcher, TakenCallsAreAnsweredByTheirTask) {
  testing::Answers answers;
  auto call = invocation("lh_fetch", json{{"url", "https://example.org/"}, {"method", "GET"}}, answers.resolver());
  EXPECT_TRUE(handle_invoke_once(std::move(call)));
  const auto answer = answers.wait();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->text, "nicht erlaubt");
}

TEST(Dispatcher, CallsRunSideBySide) {
  testing::HttpsBackend backend;
  runtime::Runtime rt({.workers = 1});
  const std::string origin(quorva::settings::backend_origin);
  testing::Answers answers;
  // The first call's backend never answers: no timeout applies, and the second call does not wait for it.
  EXPECT_TRUE(handle_invoke_on(invocation("lh_fetch", json{{"url", origin + "/hang"}, {"method", "GET"}},
                                          answers.resolver(1)),
                               rt, backend.options()));
  EXPECT_TRUE(handle_invoke_on(invocation("lh_fetch", json{{"url", origin + "/one"}, {"method", "GET"}},
                                          answers.resolver(2)),
                               rt, backend.options()));
  const auto second = answers.wait(2);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->ok) << second->text;
  EXPECT_EQ(answers.count(), 1u);  // the first is still waiting

  backend.stop();  // its connection drops: the first call ends with an error text
  const auto first = answers.wait(1);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->ok);
}

}  // namespace
}  // namespace quorva::commands
