#include "shell/launch_limits.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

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

TEST(FrameCredit, OneLaunchPerPressAndNoneWithoutInputOrGesture) {
  FrameCredit credit;
  credit.input_begins("page", true);
  EXPECT_FALSE(credit.take(credit.by_user(true, "mailto:a@example.org")));  // an event, but no press of the window's
  credit.note_press();
  credit.input_begins("page", true);
  EXPECT_FALSE(credit.take(credit.by_user(false, "mailto:a@example.org")));  // the press alone is no gesture of this launch
  EXPECT_TRUE(credit.take(credit.by_user(true, "mailto:a@example.org")));
  EXPECT_FALSE(credit.take(credit.by_user(true, "mailto:b@example.org")));  // a loop after one press
  credit.input_begins("page", false);  // its click
  EXPECT_FALSE(credit.take(credit.window_by_user(true)));

  // Two presses reach the window before the page handles the first: one launch each.
  credit.note_press();
  credit.note_press();
  credit.input_begins("frame", true);
  EXPECT_TRUE(credit.take(credit.window_by_user(true)));
  credit.input_begins("frame", false);  // a held key's repeat
  EXPECT_FALSE(credit.take(credit.window_by_user(true)));
  credit.input_begins("frame", true);
  EXPECT_TRUE(credit.take(credit.window_by_user(true)));
  credit.input_begins("frame", true);  // a press the window never got
  EXPECT_FALSE(credit.take(credit.window_by_user(true)));

  FrameCredit fresh;
  fresh.note_press();
  EXPECT_FALSE(fresh.take(fresh.by_user(true, "mailto:a@example.org")));  // no document has had any input
}

// Another document's code that runs inside the user's input (a frame's blur
// or pagehide handler) gets nothing from it.
TEST(FrameCredit, AnotherDocumentsCodeInsideTheInputGetsNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> steps;  // (report, document)
    bool window, navigation;
  };
  const std::vector<Case> cases = {
      {"the page's own click handler", {{"begins", "page"}}, true, true},
      {"after the page's click", {{"begins", "page"}, {"ends", "page"}}, false, true},
      {"a frame's blur inside the page's click", {{"begins", "page"}, {"other", "frame"}}, false, false},
      {"a frame's blur after the page's mousedown", {{"begins", "page"}, {"ends", "page"}, {"other", "frame"}}, false, false},
      {"the frame's own click after that", {{"other", "frame"}, {"begins", "frame"}}, true, true},
      {"the page's own focus change", {{"begins", "page"}, {"other", "page"}}, true, true},
      {"the end of another document's input", {{"begins", "page"}, {"ends", "frame"}}, true, true},
  };
  for (const Case& c : cases) {
    FrameCredit credit;
    credit.note_press();
    for (const auto& [report, document] : c.steps) {
      if (std::string_view(report) == "begins") credit.input_begins(document, true);
      if (std::string_view(report) == "ends") credit.input_ends(document, "");
      if (std::string_view(report) == "other") credit.other_code_runs(document);
    }
    EXPECT_EQ(credit.window_by_user(true), c.window) << c.what;
    EXPECT_EQ(credit.by_user(true, "https://example.org/"), c.navigation) << c.what;
  }
}

TEST(FrameCredit, TheLinkAnUndisturbedClickFollowsStaysTheUsers) {
  FrameCredit credit;
  credit.note_press();
  credit.input_begins("page", true);
  credit.input_ends("page", "mailto:kunde@example.org");
  credit.other_code_runs("frame");
  EXPECT_FALSE(credit.by_user(true, "mailto:other@example.org"));
  EXPECT_TRUE(credit.take(credit.by_user(true, "mailto:kunde@example.org")));

  // A link clicked while another document's code ran inside the click is not followed.
  credit.note_press();
  credit.input_begins("page", true);
  credit.other_code_runs("frame");
  credit.input_ends("page", "mailto:kunde@example.org");
  EXPECT_FALSE(credit.by_user(true, "mailto:kunde@example.org"));
}

}  // namespace
}  // namespace quorva::shell
