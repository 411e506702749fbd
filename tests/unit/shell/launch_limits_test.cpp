#include "shell/launch_limits.hpp"

#include <gtest/gtest.h>

#include <string>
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
  credit.input_begins("page", true, false);
  EXPECT_FALSE(credit.take(credit.by_user(true, "mailto:a@example.org")));  // an event, but no press of the window's
  credit.note_press();
  credit.input_begins("page", true, false);
  EXPECT_FALSE(credit.take(credit.by_user(false, "mailto:a@example.org")));  // the press alone is no gesture of this launch
  EXPECT_TRUE(credit.take(credit.by_user(true, "mailto:a@example.org")));
  EXPECT_FALSE(credit.take(credit.by_user(true, "mailto:b@example.org")));  // a loop after one press
  credit.input_begins("page", false, false);  // its click
  EXPECT_FALSE(credit.take(credit.window_by_user(true)));

  // Two presses reach the window before the page handles the first: one launch each.
  credit.note_press();
  credit.note_press();
  credit.input_begins("frame", true, true);
  EXPECT_TRUE(credit.take(credit.window_by_user(true)));
  credit.input_begins("frame", false, true);  // a held key's repeat
  EXPECT_FALSE(credit.take(credit.window_by_user(true)));
  credit.input_begins("frame", true, true);
  EXPECT_TRUE(credit.take(credit.window_by_user(true)));
  credit.input_begins("frame", true, true);  // a press the window never got
  EXPECT_FALSE(credit.take(credit.window_by_user(true)));

  FrameCredit fresh;
  fresh.note_press();
  EXPECT_FALSE(fresh.take(fresh.by_user(true, "mailto:a@example.org")));  // no document has had any input
}

// What the documents report, in order, and whether a new window asked for
// at the end, or a navigation, is the user's. "page" is the application's
// document, any other is of another site.
struct Story {
  const char* what;
  std::vector<std::string> steps;  // "<report> <document>"
  bool window, navigation;
};

void tell(FrameCredit& credit, const std::string& step) {
  const std::string report = step.substr(0, step.find(' ')), doc = step.substr(step.find(' ') + 1);
  const bool foreign = doc != "page";
  if (report == "press") credit.note_press();
  if (report == "press" || report == "input") credit.input_begins(doc, report == "press", foreign);
  if (report == "ends") credit.input_ends(doc, "");
  if (report == "settles") credit.input_settles(doc);
  if (report == "other" || report == "message") credit.other_code_runs(doc, foreign, report == "message");
  if (report == "focus") credit.focus_moves(doc, true);
  if (report == "blur") credit.focus_moves(doc, false);
  if (report == "calm") credit.calms(doc);
  if (report == "gone") credit.gone(doc);
}

void check(const std::vector<Story>& stories) {
  for (const Story& s : stories) {
    FrameCredit credit;
    for (const std::string& step : s.steps) tell(credit, step);
    EXPECT_EQ(credit.window_by_user(true), s.window) << s.what;
    EXPECT_EQ(credit.by_user(true, "https://example.org/"), s.navigation) << s.what;
  }
}

// Another document's code that runs inside the input (a frame's change, blur
// or pagehide handler) gets nothing from it.
TEST(FrameCredit, AnotherDocumentsCodeInsideTheInputGetsNothing) {
  check({
      {"the page's own click handler", {"press page"}, true, true},
      {"after the page's click", {"press page", "ends page"}, false, true},
      {"a frame's change or blur inside the page's click", {"press page", "other frame"}, false, false},
      {"a frame's blur after the page's mousedown", {"press page", "ends page", "other frame"}, false, false},
      {"the frame's own click after that", {"press page", "other frame", "press frame"}, true, true},
      {"the page's own focus change", {"press page", "other page"}, true, true},
      {"the end of another document's input", {"press page", "ends frame"}, true, true},
      // The focused frame loses the focus inside the press: its handlers
      // may run before anything of it is reported.
      {"a press in the page while a frame has the focus", {"focus frame", "press page"}, false, false},
      {"a press in the page once the frame lost it", {"focus frame", "blur frame", "press page"}, true, true},
      {"the page's click after a mousedown that took a frame's focus",
       {"focus frame", "press page", "other frame", "ends page", "input page"}, true, true},
  });
}

// Only the document the press went into is credited: a release, click or
// repeat that arrives in another one (Tab into a frame gives it the key's
// release) gives that document nothing.
TEST(FrameCredit, OnlyTheDocumentThatGotThePressIsCredited) {
  check({
      {"the release of the page's key in a frame", {"press page", "ends page", "other frame", "input frame"}, false,
       false},
      {"even undisturbed", {"press page", "ends page", "input frame"}, false, false},
      {"the frame's own next press", {"press page", "ends page", "input frame", "ends frame", "press frame"}, true,
       true},
  });
}

// A frame that ran code in the last second may have set a timer that WebKit
// lets act as the user: what is asked for after the input, not inside it,
// then is not the user's, until that second is over or the frame is gone.
TEST(FrameCredit, AfterAnotherSitesCodeRanOnlyWhatTheInputAskedForItselfCounts) {
  const std::vector<std::string> blurred = {"focus frame", "press page", "other frame", "ends page", "settles page",
                                            "input page"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> steps = blurred;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  check({
      {"asked for after the page's click, within that second", with({"ends page"}), false, false},
      {"once the frame is calm", with({"ends page", "calm frame"}), false, true},
      {"once the frame is gone", with({"ends page", "gone frame"}), false, true},
      {"a frame that ran in its own press", {"press frame", "ends frame", "settles frame", "press page", "ends page"},
       false, false},
      {"a frame that got a message", {"press page", "ends page", "settles page", "message frame"}, false, false},
      {"a frame's code outside any input", {"press page", "ends page", "settles page", "other frame"}, false, true},
      {"the application's own documents never set such timers", {"press page", "other page", "ends page"}, false,
       true},
      {"the frame's own after its input", {"press page", "other page", "press frame", "ends frame"}, false, true},
      {"another frame's code in that second", {"press frame", "other tool", "ends frame"}, false, false},
  });
  FrameCredit credit;
  for (const std::string& step : with({"ends page"})) tell(credit, step);
  credit.forget_documents();  // a new main document: the frame is gone
  credit.note_press();
  credit.input_begins("page", true, false);
  credit.input_ends("page", "");
  EXPECT_TRUE(credit.by_user(true, "mailto:kunde@example.org"));
}

// A frame that vanishes without saying so (a PDF viewer's document) is taken
// for calm once its timers could no longer act, whatever came after it.
TEST(FrameCredit, AFrameThatStopsReportingIsCalmAfterALongestWait) {
  auto now = LimitClock::time_point{} + 100h;
  FrameCredit credit([&] { return now; });
  for (const std::string& step : {"press page", "other frame", "ends page", "settles page", "input page", "ends page"})
    tell(credit, step);
  now += FrameCredit::longest_unsettled - 1ms;
  EXPECT_FALSE(credit.by_user(true, "mailto:kunde@example.org"));
  now += 1ms;
  EXPECT_TRUE(credit.by_user(true, "mailto:kunde@example.org"));
}

TEST(FrameCredit, TheLinkAnUndisturbedClickFollowsStaysTheUsers) {
  FrameCredit credit;
  credit.note_press();
  credit.input_begins("page", true, false);
  credit.input_ends("page", "mailto:kunde@example.org");
  credit.other_code_runs("frame", true, false);
  EXPECT_FALSE(credit.by_user(true, "mailto:other@example.org"));
  EXPECT_TRUE(credit.take(credit.by_user(true, "mailto:kunde@example.org")));

  // A link clicked while another document's code ran inside the click is not followed.
  credit.note_press();
  credit.input_begins("page", true, false);
  credit.other_code_runs("frame", true, false);
  credit.input_ends("page", "mailto:kunde@example.org");
  EXPECT_FALSE(credit.by_user(true, "mailto:kunde@example.org"));
}

}  // namespace
}  // namespace quorva::shell
