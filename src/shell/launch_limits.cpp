#include "shell/launch_limits.hpp"

#include <algorithm>

namespace quorva::shell {

bool RateLimit::take(LimitClock::time_point now) {
  std::lock_guard lock(mutex_);
  if (tokens_ < 0) {
    tokens_ = burst_;
  } else if (now > last_) {
    const double earned = std::chrono::duration<double>(now - last_) / std::chrono::duration<double>(refill_);
    tokens_ = std::min<double>(burst_, tokens_ + earned);
  }
  last_ = std::max(last_, now);
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

void FrameCredit::unsettle(const std::string& document) {
  const auto now = clock_();
  std::erase_if(unsettled_, [&](const auto& entry) { return entry.second <= now; });
  unsettled_[document] = now + longest_unsettled;
}

void FrameCredit::input_begins(const std::string& document, bool press, bool foreign) {
  if (foreign) unsettle(document);
  if (press && pressed_ < presses_) {
    ++pressed_;
    owner_ = document;
    credit_ = true;
  }
  current_ = open_ = document;
  handling_ = true;
  link_.clear();
  // A press in another document than the focused one takes the focus from
  // it: its change and blur handlers run inside this press, possibly before
  // any report of theirs arrives.
  disturbed_ = press && !focused_.empty() && focused_ != document;
}

void FrameCredit::input_ends(const std::string& document, const std::string& link) {
  if (document != current_) return;
  handling_ = false;
  link_ = disturbed_ || document != owner_ ? "" : link;
}

void FrameCredit::other_code_runs(const std::string& document, bool foreign, bool carries_gesture) {
  if (open_.empty()) {
    // Outside any input only a message brings the user's gesture along.
    if (foreign && carries_gesture) unsettle(document);
    return;
  }
  if (document != open_) disturbed_ = true;
  if (foreign) unsettle(document);
}

void FrameCredit::focus_moves(const std::string& document, bool in) {
  if (in) focused_ = document;
  else if (focused_ == document) focused_.clear();
}

void FrameCredit::gone(const std::string& document) {
  unsettled_.erase(document);
  if (focused_ == document) focused_.clear();
}

void FrameCredit::forget_documents() {
  unsettled_.clear();
  focused_.clear();
  owner_.clear();
  current_.clear();
  open_.clear();
  link_.clear();
  handling_ = disturbed_ = credit_ = false;
}

bool FrameCredit::others_unsettled() const {
  const auto now = clock_();
  return std::any_of(unsettled_.begin(), unsettled_.end(),
                     [&](const auto& entry) { return entry.first != owner_ && entry.second > now; });
}

bool FrameCredit::window_by_user(bool user_gesture) const {
  return user_gesture && handling_ && !disturbed_ && !owner_.empty() && current_ == owner_;
}

bool FrameCredit::by_user(bool user_gesture, std::string_view uri) const {
  if (!user_gesture || owner_.empty() || current_ != owner_) return false;
  if (!link_.empty() && uri == link_) return true;
  if (disturbed_) return false;
  // Asked for after the input: a timer of another site's document, set while
  // it ran inside a recent input, may ask in the owner's place.
  return handling_ || !others_unsettled();
}

}  // namespace quorva::shell
