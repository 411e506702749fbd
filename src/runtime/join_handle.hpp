// The slot between a blocking job and the task waiting for it, and the task's
// handle on it. A slot is pending (holds the job until it starts, then nothing
// until it ends), finished (holds the outcome) or consumed (the waiter took it).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/fatal.hpp"
#include "runtime/unique_task.hpp"

namespace quorva::runtime {

using TaskId = std::uint64_t;

// Why a job has no result of its own: it was cancelled before it ran.
struct JoinError {
  TaskId id = 0;
  bool cancelled = true;
  std::string text() const { return "task " + std::to_string(id) + " was cancelled"; }
};

template <typename T>
using Outcome = std::variant<T, JoinError>;

namespace detail {

struct Core;
// Queues a step on the worker pool of the runtime behind `core`; dropped once it is shut down.
void queue_step(const std::weak_ptr<Core>& core, UniqueTask step);

struct BlockingJob {
  virtual ~BlockingJob() = default;
  virtual void run() = 0;
  virtual void cancel() = 0;
};

enum class SlotState { pending, finished, consumed };

template <typename T>
class Slot final : public BlockingJob {
 public:
  using Waiter = UniqueFn<void(Outcome<T>)>;

  template <typename F>
  Slot(TaskId id, F&& job, std::weak_ptr<Core> core)
      : id_(id), job_(std::forward<F>(job)), core_(std::move(core)) {}

  TaskId id() const { return id_; }

  void run() override {
    UniqueFn<T()> job;
    {
      std::lock_guard lock(mutex_);
      if (!job_) fatal("[internal exception] blocking task ran twice.");
      job = std::move(job_);
    }
    T value = job();
    job = {};  // the job's own inputs go before the result is handed over
    finish(Outcome<T>(std::in_place_index<0>, std::move(value)));
  }

  void cancel() override {
    {
      std::lock_guard lock(mutex_);
      if (!job_) return;  // already started: it ends on its own
      job_ = {};
    }
    finish(Outcome<T>(std::in_place_index<1>, JoinError{id_, true}));
  }

  // `next` runs on the worker pool with the outcome, at once if it is already there.
  void then(Waiter next) {
    std::unique_lock lock(mutex_);
    if (state_ != SlotState::finished) {
      waiter_ = std::move(next);
      return;
    }
    Outcome<T> out = std::move(*result_);
    result_.reset();
    state_ = SlotState::consumed;
    lock.unlock();
    hand_over(std::move(next), std::move(out));
  }

  SlotState state() const {
    std::lock_guard lock(mutex_);
    return state_;
  }

 private:
  void finish(Outcome<T> out) {
    std::unique_lock lock(mutex_);
    if (!waiter_) {
      result_.emplace(std::move(out));
      state_ = SlotState::finished;
      return;
    }
    Waiter next = std::move(waiter_);
    state_ = SlotState::consumed;
    lock.unlock();
    hand_over(std::move(next), std::move(out));
  }

  void hand_over(Waiter next, Outcome<T> out) {
    queue_step(core_, [next = std::move(next), out = std::move(out)]() mutable {
      next(std::move(out));
    });
  }

  const TaskId id_;
  mutable std::mutex mutex_;
  SlotState state_ = SlotState::pending;
  UniqueFn<T()> job_;
  std::optional<Outcome<T>> result_;
  Waiter waiter_;
  std::weak_ptr<Core> core_;
};

}  // namespace detail

// The waiting side of one blocking job. Dropping it lets the job run on; its
// result is then released when it ends.
template <typename T>
class JoinHandle {
 public:
  explicit JoinHandle(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}

  TaskId id() const { return slot_->id(); }
  detail::SlotState state() const { return slot_->state(); }

  // The task's next step: queued on the worker pool with the job's outcome.
  // Consumes the handle.
  template <typename F>
  void then(F&& next) && {
    auto slot = std::move(slot_);
    slot->then(typename detail::Slot<T>::Waiter(std::forward<F>(next)));
  }

 private:
  std::shared_ptr<detail::Slot<T>> slot_;
};

}  // namespace quorva::runtime
