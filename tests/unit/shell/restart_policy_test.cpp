#include <gtest/gtest.h>

#include "shell/restart_policy.hpp"

using quorva::shell::RestartPolicy;
using namespace std::chrono_literals;

namespace {

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  RestartPolicy::Clock clock() {
    return [this] { return now; };
  }
};

}  // namespace

TEST(RestartPolicy, ACrashNowAndThenIsAlwaysRestarted) {
  FakeClock t;
  RestartPolicy policy(3, 30s, t.clock());
  for (int i = 0; i < 10; ++i) {
    t.now += 31s;
    EXPECT_TRUE(policy.restart_after_crash()) << i;
  }
}

TEST(RestartPolicy, CrashingAgainAtEveryStartStopsTheRestarts) {
  FakeClock t;
  RestartPolicy policy(3, 30s, t.clock());
  t.now += 5min;
  EXPECT_TRUE(policy.restart_after_crash());  // a crash after a long run
  t.now += 2s;
  EXPECT_TRUE(policy.restart_after_crash());  // at start: 1
  t.now += 2s;
  EXPECT_TRUE(policy.restart_after_crash());  // at start: 2
  t.now += 2s;
  EXPECT_FALSE(policy.restart_after_crash());  // at start: 3, given up
  t.now += 1h;
  EXPECT_FALSE(policy.restart_after_crash());  // and it stays so
}

TEST(RestartPolicy, ARunLongEnoughBetweenCrashesStartsTheCountAfresh) {
  FakeClock t;
  RestartPolicy policy(3, 30s, t.clock());
  // The program's own start counts: two quick crashes after it.
  t.now += 1s;
  EXPECT_TRUE(policy.restart_after_crash());
  t.now += 1s;
  EXPECT_TRUE(policy.restart_after_crash());
  t.now += 30s;  // ran for the settling time
  EXPECT_TRUE(policy.restart_after_crash());
  t.now += 1s;
  EXPECT_TRUE(policy.restart_after_crash());
  t.now += 1s;
  EXPECT_TRUE(policy.restart_after_crash());
  t.now += 1s;
  EXPECT_FALSE(policy.restart_after_crash());
}

TEST(RestartPolicy, TheUsersOwnStartAfterGivingUpCountsAfresh) {
  FakeClock t;
  RestartPolicy policy(3, 30s, t.clock());
  while (policy.restart_after_crash()) t.now += 1s;
  policy.started_by_user();
  t.now += 1s;
  EXPECT_TRUE(policy.restart_after_crash());
  t.now += 1s;
  EXPECT_TRUE(policy.restart_after_crash());
  t.now += 1s;
  EXPECT_FALSE(policy.restart_after_crash());  // three at start again
}
