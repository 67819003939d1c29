#include "torvu-core/task_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "torvu-core/panic.hpp"
#include "torvu-core/pool_jobs.hpp"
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

// Every job runs once whoever claims it: without a pool, with fewer helpers than jobs, with the
// helpers capped, and from the only thread of the pool (which runs them all itself).
TEST(PoolJobs, EveryJobRunsOnce) {
  TaskPool one(1);
  TaskPool three(3);
  struct Case {
    const char* name;
    TaskPool* pool;
    usize max_helpers;
  };
  const Case cases[] = {
      {"no pool", nullptr, ~usize(0)},
      {"one helper", &one, ~usize(0)},
      {"three helpers", &three, ~usize(0)},
      {"capped at two", &three, 2},
      {"capped at none", &three, 0},
  };
  for (const Case& c : cases) {
    for (const usize count : {usize(0), usize(1), usize(2), usize(200)}) {
      std::vector<std::atomic<int>> runs(count);
      run_pool_jobs(c.pool, count, [&](usize i) { runs[i].fetch_add(1); }, c.max_helpers);
      for (usize i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << c.name << ", job " << i << " of " << count;
    }
  }
  std::promise<int> total;
  one.spawn_fn([&] {
    std::atomic<int> ran{0};
    run_pool_jobs(&one, 50, [&](usize) { ran.fetch_add(1); });
    total.set_value(ran.load());
  });
  auto done = total.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(done.get(), 50);
}

// A round of as many jobs as the caller and its helpers, each waiting until all have started:
// it completes only when every helper wakes and claims one, whether the workers were asleep or
// still looking at the queue after the round before.
TEST(PoolJobs, EveryHelperOfARoundJoinsIn) {
  TaskPool pool(4);
  for (const usize helpers : {usize(1), usize(3), usize(4)}) {
    for (int round = 0; round < 12; ++round) {
      if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::atomic<usize> started{0};
      std::atomic<usize> met{0};
      run_pool_jobs(&pool, helpers + 1, [&](usize) {
        started.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started.load() < helpers + 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (started.load() == helpers + 1) met.fetch_add(1);
      }, helpers);
      ASSERT_EQ(met.load(), helpers + 1) << helpers << " helpers, round " << round;
    }
  }
}

// Blocks of every size class and past them, freed on another thread: the small ones come back
// to the thread that made them, none overlaps another, and none is lost.
TEST(TaskBlocks, BlocksFreedElsewhereComeBackToTheirMaker) {
  struct Case {
    usize size;
    bool recycled;
  };
  const Case cases[] = {{1, true},   {48, true},    {49, true},    {64, true},   {500, true},
                        {1008, true}, {1009, false}, {4000, false}, {100000, false}};
  constexpr usize kBlocks = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A maker of its own, whose cache starts empty.
    std::thread([&] {
      const usize base = task_detail::live_task_blocks();
      std::vector<void*> blocks;
      for (usize i = 0; i < kBlocks; ++i) {
        blocks.push_back(task_detail::allocate_block(c.size));
        std::memset(blocks.back(), static_cast<int>(i + 1), c.size);
      }
      for (usize i = 0; i < kBlocks; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        EXPECT_TRUE(std::all_of(bytes, bytes + c.size, [&](unsigned char b) { return b == i + 1; })) << "block " << i;
      }
      const usize made = task_detail::live_task_blocks();
      EXPECT_EQ(made, base + kBlocks);
      std::thread([&] {
        for (void* block : blocks) task_detail::free_block(block);
      }).join();
      std::vector<void*> again;
      for (usize i = 0; i < kBlocks; ++i) again.push_back(task_detail::allocate_block(c.size));
      if (c.recycled) {
        EXPECT_EQ(task_detail::live_task_blocks(), made);
        std::sort(blocks.begin(), blocks.end());
        std::sort(again.begin(), again.end());
        EXPECT_EQ(blocks, again);
      } else {
        EXPECT_EQ(task_detail::live_task_blocks(), base + kBlocks);
      }
      for (void* block : again) task_detail::free_block(block);
    }).join();
  }
}

// A thread that ends while its blocks are kept, queued back to it or still in use elsewhere:
// each is given back to malloc exactly once, whichever side lets go last.
TEST(TaskBlocks, AThreadThatEndsGivesBackWhatItMade) {
  const usize base = task_detail::live_task_blocks();
  std::vector<void*> freed_before_end;
  std::vector<void*> freed_after_end;
  std::promise<void> handed_over;
  std::promise<void> returned_some;
  std::thread maker([&] {
    std::vector<void*> kept;
    for (usize i = 0; i < 60; ++i) {
      void* block = task_detail::allocate_block(16 + 16 * i);
      (i % 3 == 0 ? kept : i % 3 == 1 ? freed_before_end : freed_after_end).push_back(block);
    }
    for (void* block : kept) task_detail::free_block(block);
    handed_over.set_value();
    returned_some.get_future().wait();
  });
  handed_over.get_future().wait();
  EXPECT_EQ(task_detail::live_task_blocks(), base + 60);
  for (void* block : freed_before_end) task_detail::free_block(block);
  returned_some.set_value();
  maker.join();
  EXPECT_EQ(task_detail::live_task_blocks(), base + freed_after_end.size());
  for (void* block : freed_after_end) task_detail::free_block(block);
  EXPECT_EQ(task_detail::live_task_blocks(), base);
}

// A task that suspends once: it goes back to the queue and may resume on another worker.
Task<int> hop() {
  return poll_fn<int>([again = false](const Waker& waker) mutable -> std::optional<int> {
    if (std::exchange(again, true)) return 1;
    waker.wake_by_ref();
    return std::nullopt;
  });
}

template <usize N>
Task<void> hold_and_check(u64 seed, std::atomic<int>* corrupted, std::atomic<int>* finished) {
  std::array<u64, N> data;
  for (usize i = 0; i < N; ++i) data[i] = seed * 1000003 + i;
  (void)co_await hop();
  for (usize i = 0; i < N; ++i) {
    if (data[i] != seed * 1000003 + i) {
      corrupted->fetch_add(1);
      break;
    }
  }
  finished->fetch_add(1);
}

// Frames of several sizes spawned from several threads, filled, suspended and checked on the
// workers: recycled frames never share memory with a live one.
TEST(TaskBlocks, RecycledFramesKeepWhatTheirTasksHold) {
  std::atomic<int> corrupted{0};
  std::atomic<int> finished{0};
  constexpr int kProducers = 3;
  constexpr int kTasksEach = 600;
  {
    TaskPool pool(4);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&, p] {
        for (int i = 0; i < kTasksEach; ++i) {
          const u64 seed = static_cast<u64>(p * kTasksEach + i);
          switch (i % 3) {
            case 0: pool.spawn(hold_and_check<2>(seed, &corrupted, &finished)); break;
            case 1: pool.spawn(hold_and_check<30>(seed, &corrupted, &finished)); break;
            default: pool.spawn(hold_and_check<200>(seed, &corrupted, &finished)); break;
          }
        }
      });
    }
    for (std::thread& producer : producers) producer.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (finished.load() < kProducers * kTasksEach && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  }
  EXPECT_EQ(finished.load(), kProducers * kTasksEach);
  EXPECT_EQ(corrupted.load(), 0);
}

}  // namespace
}  // namespace torvu
