// Limits on what documents may start outside the window: the browser, the
// mail program, a file in the download folder. A frame of another origin
// could otherwise loop on one click and start them without end.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace quorva::shell {

using LimitClock = std::chrono::steady_clock;

// At most `burst` at once, then one more each `refill`.
class RateLimit {
 public:
  RateLimit(int burst, LimitClock::duration refill) : burst_(burst), refill_(refill) {}

  // Whether one more may go ahead at `now`; counts it when it does.
  bool take(LimitClock::time_point now);

 private:
  std::mutex mutex_;
  const int burst_;
  const LimitClock::duration refill_;
  double tokens_ = -1;  // full until first used
  LimitClock::time_point last_{};
};

// One launch per press of a button or key, and only for the document the
// press went into. WebKit marks everything that runs while a press is handled
// as the user's: another frame's blur or pagehide handler, loops, timers. So
// the documents report when their handling of the user's input begins and
// ends, and when code of theirs runs for another reason (losing the focus,
// being removed). A new window counts only while the document that got the
// input handles it, undisturbed (WebKit asks for it at once); a navigation,
// which WebKit asks about only after the event, counts when no other
// document's code has run since that input began, or when it follows the
// link that input clicked. Documents are named by tokens their own scripts
// cannot see.
class FrameCredit {
 public:
  // The window got a press of a mouse button or a new key (not a held
  // key's repeat). The documents hear of it a moment later.
  void note_press() { ++presses_; }

  // `document` starts handling an input event of the user's; `press` when
  // the event is the press itself (not its release, click or repeat). Each
  // press the window got buys one launch.
  void input_begins(const std::string& document, bool press) {
    document_ = document;
    handling_ = true;
    disturbed_ = false;
    link_.clear();
    if (press && pressed_ < presses_) {
      ++pressed_;
      credit_ = true;
    }
  }

  // `document` is done with that event; `link` is where its default action
  // goes (a link followed), "" for none.
  void input_ends(const std::string& document, const std::string& link) {
    if (document != document_) return;
    handling_ = false;
    link_ = disturbed_ ? "" : link;
  }

  // Code of `document` runs for a reason of its own (it loses the focus, it
  // is removed): from here on the input is not the user's but for its link.
  void other_code_runs(const std::string& document) {
    if (!document_.empty() && document != document_) disturbed_ = true;
  }

  // Whether a new window asked for now, with or without WebKit's user
  // gesture, comes from the user's input (uses up nothing).
  bool window_by_user(bool user_gesture) const { return user_gesture && handling_ && !disturbed_; }

  // Whether a navigation to `uri`, with or without WebKit's user gesture,
  // comes from the user's input (uses up nothing).
  bool by_user(bool user_gesture, std::string_view uri) const {
    if (!user_gesture || document_.empty()) return false;
    return !disturbed_ || (!link_.empty() && uri == link_);
  }

  // Whether an outside launch that came `by_user` may go ahead; one that
  // does uses up the press.
  bool take(bool by_user) {
    if (!by_user || !credit_) return false;
    credit_ = false;
    return true;
  }

 private:
  std::uint64_t presses_ = 0;  // the window's
  std::uint64_t pressed_ = 0;  // of those, the ones a document has handled
  bool credit_ = false;        // the last press's launch, until used
  std::string document_;       // the document that got the last input
  bool handling_ = false;      // while it handles it
  bool disturbed_ = false;
  std::string link_;  // the link that input clicked
};

}  // namespace quorva::shell
