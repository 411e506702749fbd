#include "runtime/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>

namespace quorva::runtime {
namespace detail {

// Everything the threads share. Blocking threads hold it on their own, so a job
// may outlive the runtime that queued it.
struct Core {
  explicit Core(RuntimeConfig c) : config(c) {}
  // Threads nobody joined (a job outlived its runtime) are let go.
  ~Core() {
    for (auto& t : threads) {
      if (t.joinable()) t.detach();
    }
  }

  const RuntimeConfig config;
  std::atomic<TaskId> last_id{0};
  mutable std::mutex mutex;

  std::condition_variable steps_ready;
  std::deque<UniqueTask> steps;
  bool workers_closed = false;

  std::condition_variable jobs_ready;
  std::deque<std::shared_ptr<BlockingJob>> jobs;
  bool blocking_closed = false;
  unsigned blocking_threads = 0;
  unsigned blocking_idle = 0;
  unsigned blocking_running = 0;  // jobs started and not yet ended
  std::condition_variable jobs_ended;
  // Blocking threads are joined, not detached: a thread still ending (its
  // thread-local clean-up, TLS libraries' among it) while the process exits
  // can corrupt the heap. `retired` names those whose loop is over.
  std::vector<std::thread> threads;
  std::vector<std::thread::id> retired;
};

// Takes the threads to join out of `core`: the retired ones, or all of them.
std::vector<std::thread> take_threads(Core& core, bool all) {
  const auto retired = [&](const std::thread& t) {
    return std::find(core.retired.begin(), core.retired.end(), t.get_id()) != core.retired.end();
  };
  std::vector<std::thread> taken, kept;
  for (auto& t : core.threads) {
    const bool take = (all || retired(t)) && t.get_id() != std::this_thread::get_id();
    (take ? taken : kept).push_back(std::move(t));
  }
  core.threads = std::move(kept);
  std::erase_if(core.retired, [&](std::thread::id id) {
    return std::none_of(core.threads.begin(), core.threads.end(), [&](const std::thread& t) { return t.get_id() == id; });
  });
  return taken;
}

void join_all(std::vector<std::thread>& threads) {
  for (auto& t : threads) t.join();
}

void queue_step(const std::weak_ptr<Core>& weak, UniqueTask step) {
  auto core = weak.lock();
  if (!core) return;
  {
    std::lock_guard lock(core->mutex);
    if (core->workers_closed) return;
    core->steps.push_back(std::move(step));
  }
  core->steps_ready.notify_one();
}

namespace {

void worker_loop(Core& core) {
  std::unique_lock lock(core.mutex);
  for (;;) {
    core.steps_ready.wait(lock, [&] { return !core.steps.empty() || core.workers_closed; });
    if (core.steps.empty()) return;  // closed and drained
    UniqueTask step = std::move(core.steps.front());
    core.steps.pop_front();
    lock.unlock();
    step();
    step = {};
    lock.lock();
  }
}

void blocking_loop(std::shared_ptr<Core> core) {
  std::unique_lock lock(core->mutex);
  for (;;) {
    if (!core->jobs.empty()) {
      auto job = std::move(core->jobs.front());
      core->jobs.pop_front();
      ++core->blocking_running;
      lock.unlock();
      job->run();
      job.reset();
      lock.lock();
      if (--core->blocking_running == 0) core->jobs_ended.notify_all();
      continue;
    }
    if (core->blocking_closed) break;
    ++core->blocking_idle;
    core->jobs_ready.wait_for(lock, core->config.blocking_keep_alive,
                              [&] { return !core->jobs.empty() || core->blocking_closed; });
    --core->blocking_idle;
    if (core->jobs.empty() && !core->blocking_closed) break;  // idle too long: retire
  }
  --core->blocking_threads;
  core->retired.push_back(std::this_thread::get_id());
}

}  // namespace
}  // namespace detail

Runtime::Runtime(RuntimeConfig config) {
  if (config.workers == 0) config.workers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  config.max_blocking = std::max(config.max_blocking, 1u);
  core_ = std::make_shared<detail::Core>(config);
  workers_.reserve(config.workers);
  for (unsigned i = 0; i < config.workers; ++i) {
    workers_.emplace_back([core = core_.get()] { detail::worker_loop(*core); });
  }
}

// A job still running when the runtime goes gets a bounded wait, so the
// process does not end (and destroy static objects) right under it.
Runtime::~Runtime() { shutdown_within(std::chrono::seconds(5)); }

Runtime& Runtime::global() {
  static Runtime* const instance = new Runtime();
  return *instance;
}

void Runtime::spawn(UniqueTask step) { detail::queue_step(core_, std::move(step)); }

TaskId Runtime::next_id() { return ++core_->last_id; }

void Runtime::submit_blocking(std::shared_ptr<detail::BlockingJob> job) {
  auto& core = *core_;
  std::unique_lock lock(core.mutex);
  if (core.blocking_closed) {
    lock.unlock();
    job->cancel();
    return;
  }
  auto ended = detail::take_threads(core, false);
  core.jobs.push_back(std::move(job));
  // A new thread whenever the queued jobs outnumber the idle threads, so no job
  // waits for another while the cap allows.
  if (core.jobs.size() > core.blocking_idle && core.blocking_threads < core.config.max_blocking) {
    try {
      core.threads.emplace_back(detail::blocking_loop, core_);
    } catch (const std::system_error& e) {
      fatal(std::string("OS can't spawn worker thread: ") + e.what());
    }
    ++core.blocking_threads;
  }
  lock.unlock();
  core.jobs_ready.notify_one();
  detail::join_all(ended);
}

void Runtime::shutdown() {
  auto& core = *core_;
  std::deque<std::shared_ptr<detail::BlockingJob>> not_started;
  {
    std::lock_guard lock(core.mutex);
    if (core.workers_closed) return;
    core.blocking_closed = true;
    not_started.swap(core.jobs);
  }
  core.jobs_ready.notify_all();
  // Their waiters' steps are queued now, while the workers still take steps.
  for (auto& job : not_started) job->cancel();
  not_started.clear();
  {
    std::lock_guard lock(core.mutex);
    core.workers_closed = true;
  }
  core.steps_ready.notify_all();
  for (auto& t : workers_) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();  // shut down from one of its own steps
    } else {
      t.join();
    }
  }
  workers_.clear();
}

bool Runtime::shutdown_within(std::chrono::milliseconds limit) {
  shutdown();
  std::unique_lock lock(core_->mutex);
  if (!core_->jobs_ended.wait_for(lock, limit, [&] { return core_->blocking_running == 0; })) return false;
  // No job runs and none can start: every blocking thread is leaving its loop.
  auto threads = detail::take_threads(*core_, true);
  lock.unlock();
  detail::join_all(threads);
  return true;
}

unsigned Runtime::blocking_threads() const {
  std::lock_guard lock(core_->mutex);
  return core_->blocking_threads;
}

}  // namespace quorva::runtime
