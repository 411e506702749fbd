// Whether a page whose web process ended unexpectedly is loaded again. A page
// that crashes again soon after each start is not restarted for ever: after a
// few such crashes in a row the shell gives up.
#pragma once
#include <chrono>
#include <functional>

namespace quorva::shell {

class RestartPolicy {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A crash within `settle` of the last start counts as a crash at start;
  // after `max_crashes_at_start` of them in a row there is no restart.
  RestartPolicy(int max_crashes_at_start, std::chrono::steady_clock::duration settle,
                Clock now = [] { return std::chrono::steady_clock::now(); });

  // The page's process has ended unexpectedly: whether to load the page again
  // (which counts as a start). Once it says no, it stays no until the user
  // starts the page again.
  bool restart_after_crash();

  // The user has started the page again: a fresh start, with no crashes counted.
  void started_by_user();

 private:
  const int max_;
  const std::chrono::steady_clock::duration settle_;
  const Clock now_;
  std::chrono::steady_clock::time_point last_start_;
  int crashes_at_start_ = 0;
  bool given_up_ = false;
};

}  // namespace quorva::shell
