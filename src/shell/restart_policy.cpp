/*
 * Counts the crashes that come within settle of the last start. Each restart it allows, and each
 * start by the user, sets a new start time.
 */
#include "shell/restart_policy.hpp"

namespace quorva::shell {

RestartPolicy::RestartPolicy(int max_crashes_at_start, std::chrono::steady_clock::duration settle, Clock now)
    : max_(max_crashes_at_start), settle_(settle), now_(std::move(now)), last_start_(now_()) {}

bool RestartPolicy::restart_after_crash() {
  if (given_up_) return false;
  const auto now = now_();
  // With max 3, the first two quick crashes in a row restart and the third gives up; a crash after
  // settle sets the count back to 0.
  crashes_at_start_ = now - last_start_ < settle_ ? crashes_at_start_ + 1 : 0;
  if (crashes_at_start_ >= max_) {
    given_up_ = true;
    return false;
  }
  last_start_ = now;
  return true;
}

void RestartPolicy::started_by_user() {
  given_up_ = false;
  crashes_at_start_ = 0;
  last_start_ = now_();
}

}  // namespace quorva::shell
