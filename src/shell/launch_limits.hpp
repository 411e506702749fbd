// Limits on what documents may start outside the window: the browser, the
// mail program, a file in the download folder. A frame of another origin
// could otherwise loop on one click and start them without end.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <functional>
#include <map>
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
// press went into. WebKit counts everything that runs while an input event is
// handled as the user's: the handlers of other documents that run inside it
// (a field's change, the focus leaving, a removal) too, and for up to a second
// the timers and animation frames set by any of them; a message posted then
// carries it on as well. So every document reports when its handling of the
// user's input begins, ends (its listeners are done) and settles (its default
// actions too), when any other event runs its code, and a second after the
// last of these.
//
// A new window counts only while the document that got the press handles
// its input, undisturbed by other documents' code (WebKit asks for one at
// once). A navigation, which WebKit may ask about after the event (a link
// followed, an address set), counts for that document when it follows the
// link its input clicked, while it handles that input undisturbed, or after
// it while no document of another site that may still act as the user (one
// that ran code inside an input, or got a message, in the last second) is
// about. Documents are named by tokens their own scripts cannot see.
class FrameCredit {
 public:
  // A document that stops reporting without saying it is gone (a PDF
  // viewer's, say) is taken for calm this long after its last report.
  static constexpr LimitClock::duration longest_unsettled = std::chrono::seconds(5);

  explicit FrameCredit(std::function<LimitClock::time_point()> clock = LimitClock::now) : clock_(std::move(clock)) {}

  // The window got a press of a mouse button or a new key (not a held
  // key's repeat). The documents hear of it a moment later.
  void note_press() { ++presses_; }

  // `document` starts handling an input event of the user's; `press` when
  // the event is the press itself (not its release, click or repeat);
  // `foreign` for a document of another site than the application. Each press
  // the window got buys one launch, for the document it went into.
  void input_begins(const std::string& document, bool press, bool foreign);

  // `document`'s listeners are done with that event; `link` is where its
  // default action goes (a link followed), "" for none.
  void input_ends(const std::string& document, const std::string& link);

  // `document` is done with that event, its default actions (the focus
  // moving, a link followed) included.
  void input_settles(const std::string& document) {
    if (document == open_) open_.clear();
  }

  // Code of `document` runs for a reason of its own: an event that is not
  // the user's input in it (the focus leaving, a field's change, its removal,
  // a message). `carries_gesture` for an event that may bring the user's
  // gesture along outside any input (a message).
  void other_code_runs(const std::string& document, bool foreign, bool carries_gesture);

  // `document`'s window got (`in`) or lost the focus.
  void focus_moves(const std::string& document, bool in);

  // A second has passed since `document` last ran code: nothing it set
  // then acts as the user any more.
  void calms(const std::string& document) { unsettled_.erase(document); }

  // `document` is gone, and its timers with it.
  void gone(const std::string& document);

  // A new main document: every document before it is gone.
  void forget_documents();

  // Whether a new window asked for now, with or without WebKit's user
  // gesture, comes from the user's input (uses up nothing).
  bool window_by_user(bool user_gesture) const;

  // Whether a navigation to `uri`, with or without WebKit's user gesture,
  // comes from the user's input (uses up nothing).
  bool by_user(bool user_gesture, std::string_view uri) const;

  // Whether an outside launch that came `by_user` may go ahead; one that
  // does uses up the press.
  bool take(bool by_user) {
    if (!by_user || !credit_) return false;
    credit_ = false;
    return true;
  }

 private:
  void unsettle(const std::string& document);
  bool others_unsettled() const;

  std::uint64_t presses_ = 0;  // the window's
  std::uint64_t pressed_ = 0;  // of those, the ones a document has handled
  bool credit_ = false;        // the last press's launch, until used
  std::string owner_;          // the document that got the last press
  std::string current_;        // the document that got the last input
  bool handling_ = false;      // while its listeners run
  std::string open_;           // while it is not settled
  bool disturbed_ = false;     // another document's code ran since it began
  std::string link_;           // the link that input clicked
  std::string focused_;        // the document whose window has the focus
  // Documents of other sites whose code may still act as the user, until when at most.
  std::map<std::string, LimitClock::time_point> unsettled_;
  std::function<LimitClock::time_point()> clock_;
};

}  // namespace quorva::shell
