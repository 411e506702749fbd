// Collects what resolvers answer, from any thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/invocation.hpp"

namespace quorva::testing {

class Answers {
 public:
  Resolver resolver(int tag = 0) {
    return [state = state_, tag](CommandAnswer answer) {
      std::lock_guard lock(state->mutex);
      state->answers.push_back({tag, std::move(answer)});
      state->changed.notify_all();
    };
  }

  // The first answer with `tag`; fails the wait after a generous bound so a
  // broken build cannot hang the suite.
  std::optional<CommandAnswer> wait(int tag = 0, std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::unique_lock lock(state_->mutex);
    std::optional<CommandAnswer> found;
    state_->changed.wait_for(lock, bound, [&] {
      for (auto& [t, a] : state_->answers) {
        if (t == tag) found = a;
      }
      return found.has_value();
    });
    return found;
  }

  std::size_t count() const {
    std::lock_guard lock(state_->mutex);
    return state_->answers.size();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, CommandAnswer>> answers;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quorva::testing
