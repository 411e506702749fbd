// Limits on what documents may start outside the window: the browser, the
// mail program, a file in the download folder. A frame of another origin
// could otherwise loop on one click and start them without end.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>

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

// One launch per user gesture: WebKit marks everything that follows a click
// as the user's (a loop, timers after it), so each click or key press the
// window received buys one launch, no more.
class GestureGate {
 public:
  // The user pressed a mouse button or a key in the window.
  void note_input() { ++input_; }

  // Whether a launch that WebKit reports with or without a user gesture may
  // go ahead; a launch that goes ahead uses up the current input.
  bool take(bool user_gesture) {
    if (!user_gesture || input_ == used_) return false;
    used_ = input_;
    return true;
  }

 private:
  // The first gesture needs no input seen here (one a script of the program ran).
  std::uint64_t input_ = 1;
  std::uint64_t used_ = 0;
};

}  // namespace quorva::shell
