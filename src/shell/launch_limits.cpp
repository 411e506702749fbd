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

}  // namespace quorva::shell
