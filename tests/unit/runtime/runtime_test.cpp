#include "runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <set>
#include <string>

namespace quorva::runtime {
namespace {

using namespace std::chrono_literals;

// Blocks until the promise is kept, with a bound so a fault cannot hang the suite.
template <typename T>
T await(std::future<T>& f) {
  if (f.wait_for(30s) != std::future_status::ready) throw std::runtime_error("timed out");
  return f.get();
}

TEST(Runtime, JobOutcomeReachesTheNextStepOnAWorkerNotOnTheBlockingThread) {
  Runtime rt({.workers = 2});
  std::promise<std::pair<std::thread::id, std::thread::id>> seen;
  auto fut = seen.get_future();
  auto job_thread = std::make_shared<std::thread::id>();
  rt.spawn([&rt, &seen, job_thread] {
    rt.spawn_blocking([job_thread] {
        *job_thread = std::this_thread::get_id();
        return std::string("done");
      })
        .then([&seen, job_thread](Outcome<std::string> out) {
          ASSERT_EQ(std::get<std::string>(out), "done");
          seen.set_value({*job_thread, std::this_thread::get_id()});
        });
  });
  auto [job_id, next_id] = await(fut);
  EXPECT_NE(job_id, next_id);
}

TEST(Runtime, OutcomeIsKeptUntilTheWaiterAsksForIt) {
  Runtime rt({.workers = 1});
  auto handle = rt.spawn_blocking([] { return 7; });
  while (handle.state() == detail::SlotState::pending) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(handle.state(), detail::SlotState::finished);
  std::promise<int> got;
  auto fut = got.get_future();
  std::move(handle).then([&got](Outcome<int> out) { got.set_value(std::get<int>(out)); });
  EXPECT_EQ(await(fut), 7);
}

TEST(Runtime, BlockingJobsRunSideBySideAndLeaveTheWorkersFree) {
  Runtime rt({.workers = 1});
  constexpr int kJobs = 8;
  std::latch all_running(kJobs);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < kJobs; ++i) {
    rt.spawn_blocking([&all_running, released] {
      all_running.count_down();
      released.wait();
      return 0;
    });
  }
  // Every job holds its own thread at the same time...
  all_running.wait();
  EXPECT_EQ(rt.blocking_threads(), static_cast<unsigned>(kJobs));
  // ...and the single worker still takes steps.
  std::promise<void> stepped;
  auto fut = stepped.get_future();
  rt.spawn([&stepped] { stepped.set_value(); });
  await(fut);
  release.set_value();
}

TEST(Runtime, IdleBlockingThreadsRetire) {
  Runtime rt({.workers = 1, .blocking_keep_alive = 20ms});
  std::promise<void> ran;
  auto fut = ran.get_future();
  rt.spawn_blocking([&ran] {
    ran.set_value();
    return 0;
  });
  await(fut);
  for (int i = 0; i < 3000 && rt.blocking_threads() > 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(rt.blocking_threads(), 0u);
}

TEST(Runtime, ShutdownCancelsJobsNotYetStartedAndTellsTheirWaiters) {
  auto rt = std::make_unique<Runtime>(RuntimeConfig{.workers = 1, .max_blocking = 1});
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  auto busy = rt->spawn_blocking([&started, released] {
    started.set_value();
    released.wait();
    return 1;
  });
  std::atomic<bool> busy_answered{false};
  // Released with the waiter: once it is gone, the waiter can never be called.
  std::promise<void> waiter_gone;
  auto gone = waiter_gone.get_future();
  auto guard = std::shared_ptr<void>(nullptr, [&waiter_gone](void*) { waiter_gone.set_value(); });
  std::move(busy).then([&busy_answered, guard = std::move(guard)](Outcome<int>) { busy_answered = true; });
  started.get_future().wait();

  auto queued = rt->spawn_blocking([] { return 2; });  // no thread left for it
  const TaskId queued_id = queued.id();
  std::string text;
  std::move(queued).then([&text](Outcome<int> out) { text = std::get<JoinError>(out).text(); });

  rt->shutdown();  // runs the queued steps before the workers stop
  EXPECT_EQ(text, "task " + std::to_string(queued_id) + " was cancelled");

  // The running job ends on its own; what it finishes goes nowhere.
  release.set_value();
  rt.reset();
  await(gone);
  EXPECT_FALSE(busy_answered);
}

// At exit: a job still running gets a bounded wait; the answer says whether it ended.
TEST(Runtime, ShutdownWithinWaitsForRunningJobsUpToItsLimit) {
  Runtime quick(RuntimeConfig{.workers = 1, .max_blocking = 2});
  std::promise<void> started;
  auto job = quick.spawn_blocking([&started] {
    started.set_value();
    std::this_thread::sleep_for(50ms);
    return 1;
  });
  started.get_future().wait();
  EXPECT_TRUE(quick.shutdown_within(std::chrono::seconds(30)));  // it ends well within the limit

  Runtime stuck(RuntimeConfig{.workers = 1, .max_blocking = 2});
  std::promise<void> stuck_started, release;
  std::shared_future<void> released = release.get_future().share();
  auto hanging = stuck.spawn_blocking([&stuck_started, released] {
    stuck_started.set_value();
    released.wait();
    return 1;
  });
  stuck_started.get_future().wait();
  EXPECT_FALSE(stuck.shutdown_within(10ms));  // still running when the limit passes
  release.set_value();
  EXPECT_TRUE(stuck.shutdown_within(std::chrono::seconds(30)));
}

TEST(RuntimeDeathTest, AJobThatRunsTwiceStopsTheProcess) {
  EXPECT_DEATH(
      {
        detail::Slot<int> slot(1, [] { return 1; }, {});
        slot.run();
        slot.run();
      },
      "blocking task ran twice");
}

TEST(Runtime, GlobalRuntimeIsOneForTheProcess) { EXPECT_EQ(&Runtime::global(), &Runtime::global()); }

}  // namespace
}  // namespace quorva::runtime
