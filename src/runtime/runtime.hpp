// The process's asynchronous runtime: a few worker threads that run tasks, and a
// separate pool of threads for blocking jobs, grown on demand and shrunk when idle.
// A task never blocks a worker on a job: the job's completion queues the task's
// next step on the worker pool.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "runtime/join_handle.hpp"
#include "runtime/unique_task.hpp"

namespace quorva::runtime {

struct RuntimeConfig {
  unsigned workers = 0;          // 0: a few, from the number of cores
  unsigned max_blocking = 512;   // blocking threads alive at most
  std::chrono::milliseconds blocking_keep_alive{10'000};
};

class Runtime {
 public:
  explicit Runtime(RuntimeConfig config = {});
  ~Runtime();  // shuts down, waiting up to 5 s for running blocking jobs
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The process-wide runtime, created on first use and never torn down:
  // the process ends with its threads still parked.
  static Runtime& global();

  // Queues a task step on the worker pool. Dropped once the runtime is shut down.
  void spawn(UniqueTask step);

  // Queues a blocking job; its result arrives through the handle.
  template <typename F, typename T = std::invoke_result_t<F&>>
  JoinHandle<T> spawn_blocking(F&& job) {
    auto slot = std::make_shared<detail::Slot<T>>(next_id(), std::forward<F>(job), core_);
    submit_blocking(slot);
    return JoinHandle<T>(std::move(slot));
  }

  // Cancels the blocking jobs not yet started (their waiters learn "task N was
  // cancelled"), runs the task steps already queued, then stops the workers.
  // Jobs already running carry on; what they finish is discarded.
  void shutdown();

  // Shuts down, then waits up to `limit` for the blocking jobs still running;
  // true when none is left.
  bool shutdown_within(std::chrono::milliseconds limit);

  // Threads of the blocking pool alive right now (for tests and benchmarks).
  unsigned blocking_threads() const;

 private:
  TaskId next_id();
  void submit_blocking(std::shared_ptr<detail::BlockingJob> job);

  std::shared_ptr<detail::Core> core_;
  std::vector<std::thread> workers_;
};

}  // namespace quorva::runtime
