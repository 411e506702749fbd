#include "shell/launch_limits.hpp"

#include <gtest/gtest.h>

namespace quorva::shell {
namespace {

using namespace std::chrono_literals;

TEST(RateLimit, ABurstThenOneMorePerRefillAndNoCreditForIdleBeyondTheBurst) {
  RateLimit limit(3, 1s);
  const auto t0 = LimitClock::time_point{} + 100h;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.take(t0)) << i;
  EXPECT_FALSE(limit.take(t0));
  EXPECT_FALSE(limit.take(t0 + 999ms));
  EXPECT_TRUE(limit.take(t0 + 1s));
  EXPECT_FALSE(limit.take(t0 + 1500ms));
  // A long pause refills the burst, never more.
  const auto later = t0 + 1h;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.take(later)) << i;
  EXPECT_FALSE(limit.take(later));
  // A clock read out of order earns nothing.
  EXPECT_FALSE(limit.take(t0));
}

TEST(GestureGate, OneLaunchPerInputAndNoneWithoutAGesture) {
  GestureGate gate;
  EXPECT_FALSE(gate.take(false));
  EXPECT_TRUE(gate.take(true));  // the first gesture
  EXPECT_FALSE(gate.take(true));  // the same one again, as a loop after one click does
  gate.note_input();
  EXPECT_FALSE(gate.take(false));  // a click alone is no gesture of this launch
  EXPECT_TRUE(gate.take(true));
  EXPECT_FALSE(gate.take(true));
  gate.note_input();
  gate.note_input();
  EXPECT_TRUE(gate.take(true));
  EXPECT_FALSE(gate.take(true));  // inputs are not saved up
}

}  // namespace
}  // namespace quorva::shell
