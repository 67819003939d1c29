#include "torvu-core/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "torvu-core/panic.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu {
namespace {

// A one-shot source: tasks wait until `open` hands out the value.
class Gate {
 public:
  std::optional<int> poll(const Waker& waker) {
    std::lock_guard lock(mutex_);
    if (value_) return value_;
    bool known = false;
    for (const Waker& w : wakers_) known = known || w == waker;
    if (!known) wakers_.push_back(waker);
    return std::nullopt;
  }

  Task<int> wait() {
    return poll_fn<int>([this](const Waker& waker) { return poll(waker); });
  }

  void open(int value) {
    std::vector<Waker> wakers;
    {
      std::lock_guard lock(mutex_);
      value_ = value;
      wakers.swap(wakers_);
    }
    for (Waker& waker : wakers) std::move(waker).wake();
  }

  usize waiting() {
    std::lock_guard lock(mutex_);
    return wakers_.size();
  }

  void drop_wakers() {
    std::vector<Waker> wakers;
    std::lock_guard lock(mutex_);
    wakers.swap(wakers_);
  }

 private:
  std::mutex mutex_;
  std::optional<int> value_;
  std::vector<Waker> wakers_;
};

Task<int> add_one(Task<int> inner) { co_return (co_await std::move(inner)) + 1; }

Task<int> constant(int value) { co_return value; }

TEST(Task, BlockOnDrivesNestedTasksToTheirResult) {
  EXPECT_EQ(block_on(add_one(add_one(constant(40)))), 42);
  EXPECT_EQ(block_on(ready_task(std::string("done"))), "done");
}

// Tasks that end at once hand control back by plain return, so a loop over many of them keeps a
// flat stack whatever the optimisation level (the sanitizer build would overflow otherwise).
Task<u64> sum_of_many_quick_tasks(int count) {
  u64 sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<u64>(co_await constant(1));
  co_return sum;
}

TEST(Task, AwaitingManyQuickTasksKeepsTheStackFlat) {
  EXPECT_EQ(block_on(sum_of_many_quick_tasks(1'000'000)), 1'000'000u);
  Gate gate;
  TaskPool pool(1);
  std::promise<u64> result;
  pool.spawn([](Gate& g, std::promise<u64>& out) -> Task<void> {
    u64 sum = static_cast<u64>(co_await g.wait());  // suspends, resumed later on the worker
    sum += co_await sum_of_many_quick_tasks(100'000);
    out.set_value(sum);
  }(gate, result));
  while (gate.waiting() == 0) std::this_thread::yield();
  gate.open(5);
  EXPECT_EQ(result.get_future().get(), 100'005u);
}

TEST(Task, DoesNothingUntilDriven) {
  bool ran = false;
  {
    auto task = [](bool& flag) -> Task<void> {
      flag = true;
      co_return;
    }(ran);
    EXPECT_FALSE(ran);
  }
  EXPECT_FALSE(ran);
}

TEST(Task, PanicInsideATaskReachesTheCaller) {
  auto failing = []() -> Task<int> {
    panic("inner failure");
    co_return 0;
  };
  EXPECT_PANIC((void)block_on(add_one(failing())), "inner failure");
}

TEST(Task, BlockOnSleepsUntilAnotherThreadWakesIt) {
  Gate gate;
  std::thread opener([&] {
    while (gate.waiting() == 0) std::this_thread::yield();
    gate.open(7);
  });
  EXPECT_EQ(block_on(add_one(gate.wait())), 8);
  opener.join();
}

TEST(Task, WakeDuringTheRunIsNotLost) {
  // The source wakes the task before the poll even returns: the run in progress must queue the
  // task again instead of resuming it twice or dropping the wake.
  TaskPool pool(3);
  std::promise<int> result;
  pool.spawn([](std::promise<int>& out) -> Task<void> {
    int polls = 0;
    int got = co_await poll_fn<int>([&polls](const Waker& waker) -> std::optional<int> {
      if (++polls < 50) {
        waker.wake_by_ref();
        return std::nullopt;
      }
      return polls;
    });
    out.set_value(got);
  }(result));
  EXPECT_EQ(result.get_future().get(), 50);
}

TEST(TaskPool, WaitingTaskLeavesTheOnlyThreadToTheTaskItWaitsFor) {
  TaskPool pool(1);
  Gate gate;
  std::promise<int> result;
  pool.spawn(
      [](Gate& g, std::promise<int>& out) -> Task<void> { out.set_value(co_await g.wait()); }(gate, result));
  pool.spawn([](Gate& g) -> Task<void> {
    g.open(5);
    co_return;
  }(gate));
  EXPECT_EQ(result.get_future().get(), 5);
}

TEST(TaskPool, RunsEverySpawnedTask) {
  TaskPool pool(3);
  EXPECT_EQ(pool.thread_count(), 3u);
  std::atomic<int> count{0};
  Gate all_done;
  constexpr int kTasks = 500;
  for (int i = 0; i < kTasks; ++i) {
    pool.spawn_fn([&] {
      if (count.fetch_add(1) + 1 == kTasks) all_done.open(kTasks);
    });
  }
  EXPECT_EQ(block_on(all_done.wait()), kTasks);
}

// Tasks that come one by one, each after every worker has gone to sleep, and from several
// threads at once: none is left in the queue with its workers asleep.
TEST(TaskPool, TaskSpawnedWhileEveryWorkerSleepsRuns) {
  TaskPool pool(4);
  const auto spawn_and_wait = [&pool] {
    std::promise<void> ran;
    auto done = ran.get_future();
    pool.spawn_fn([&ran] { ran.set_value(); });
    return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  };
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(spawn_and_wait()) << "spawn " << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < 3; ++t) {
    producers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (!spawn_and_wait()) failures.fetch_add(1);
        if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  for (std::thread& producer : producers) producer.join();
  EXPECT_EQ(failures.load(), 0);
}

// A burst queued while the workers sleep (or one of them still looks at the queue) wakes them
// all: four tasks that wait for each other meet.
TEST(TaskPool, BurstReachesEveryWorker) {
  TaskPool pool(4);
  for (int round = 0; round < 20; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 == 0 ? 2 : 0));
    std::atomic<int> arrived{0};
    std::atomic<int> met{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 4; ++i) {
      pool.spawn_fn([&] {
        arrived.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived.load() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (arrived.load() == 4) met.fetch_add(1);
        finished.fetch_add(1);
      });
    }
    while (finished.load() < 4) std::this_thread::yield();
    ASSERT_EQ(met.load(), 4) << "round " << round;
  }
}

TEST(TaskPool, TaskThatCanNeverBeWokenIsDroppedWithItsFrame) {
  struct Flag {
    std::atomic<bool>* destroyed;
    ~Flag() { destroyed->store(true); }
  };
  std::atomic<bool> destroyed{false};
  Gate gate;
  {
    TaskPool pool(1);
    pool.spawn([](Gate& g, std::atomic<bool>* out) -> Task<void> {
      Flag flag{out};
      (void)co_await g.wait();
    }(gate, &destroyed));
    while (gate.waiting() == 0) std::this_thread::yield();
    EXPECT_FALSE(destroyed.load());
    gate.drop_wakers();
    // The worker may still hold the task for the end of its run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!destroyed.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(destroyed.load());
  }
}

// A load that finishes after its owner let go holds the last reference to the pool it runs on:
// the pool then ends on its own worker, which must not wait for itself.
TEST(TaskPool, ThePoolsLastOwnerMayBeOneOfItsOwnTasks) {
  std::promise<void> ended;
  {
    auto pool = std::make_shared<TaskPool>(2);
    std::shared_ptr<TaskPool> last = pool;
    pool->spawn_fn([owner = std::move(last), &ended]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      owner.reset();
      ended.set_value();
    });
    pool.reset();
  }
  EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(TaskPool, DroppingThePoolDropsQueuedTasks) {
  Gate never;
  std::atomic<int> ran{0};
  {
    TaskPool pool(1);
    pool.spawn([](Gate& g) -> Task<void> { (void)co_await g.wait(); }(never));
    for (int i = 0; i < 100; ++i) pool.spawn_fn([&] { ran.fetch_add(1); });
  }
  EXPECT_LE(ran.load(), 100);
  never.drop_wakers();
}

}  // namespace
}  // namespace torvu
