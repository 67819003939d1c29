#include "torvu-core/sync.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace torvu {
namespace {

using namespace std::chrono_literals;

TEST(SafeLock, FreeMutexLocksAtOnce) {
  std::timed_mutex mutex;
  auto guard = safe_lock(mutex);
  EXPECT_TRUE(guard.owns_lock());
}

TEST(SafeLock, WaitsForAHolderThatReleasesInTime) {
  std::timed_mutex mutex;
  // The holder takes and releases the lock on its own thread: a mutex unlocked by another
  // thread than its holder's is undefined.
  std::latch holding(1);
  std::thread releaser([&] {
    std::unique_lock held(mutex);
    holding.count_down();
    std::this_thread::sleep_for(50ms);
  });
  holding.wait();
  auto guard = safe_lock(mutex, 5s);
  EXPECT_TRUE(guard.owns_lock());
  releaser.join();
}

TEST(SafeLock, SharedLocksCoexist) {
  std::shared_timed_mutex mutex;
  auto a = safe_lock_shared(mutex);
  auto b = safe_lock_shared(mutex, 10ms);
  EXPECT_TRUE(a.owns_lock() && b.owns_lock());
}

// Threads that take turns under the timed locks: under ThreadSanitizer (the tsan build) a lock
// taken with a deadline that it did not see would make these plain counters a reported race.
TEST(SafeLock, TurnsTakenUnderTheTimedLocksAreOrdered) {
  std::timed_mutex mutex;
  std::shared_timed_mutex shared;
  int counted = 0;
  int written = 0;
  int read_total = 0;
  const auto work = [&] {
    for (int i = 0; i < 2000; ++i) {
      {
        auto guard = safe_lock(mutex);
        ++counted;
      }
      if (i % 2 == 0) {
        auto guard = safe_lock(shared);
        ++written;
      } else {
        auto guard = safe_lock_shared(shared);
        const int seen = written;
        guard.unlock();
        auto count_guard = safe_lock(mutex);
        read_total += seen > 0 ? 1 : 0;
      }
    }
  };
  std::thread other(work);
  work();
  other.join();
  EXPECT_EQ(counted, 4000);
  EXPECT_EQ(written, 2000);
  EXPECT_LE(read_total, 2000);
}

TEST(SafeLockDeathTest, HolderPastTheDeadlineStopsTheProgram) {
  EXPECT_EXIT(
      {
        std::timed_mutex mutex;
        std::unique_lock held(mutex);
        std::thread waiter([&] { safe_lock(mutex, 20ms); });
        waiter.join();
      },
      ::testing::ExitedWithCode(1), "msg=lock timeout");
  EXPECT_EXIT(
      {
        std::shared_timed_mutex mutex;
        std::unique_lock held(mutex);
        std::thread waiter([&] { safe_lock_shared(mutex, 20ms); });
        waiter.join();
      },
      ::testing::ExitedWithCode(1), "msg=lock timeout");
}

// The owner knows its holding thread and no other: the holder's own re-entry is skipped, another
// thread is not taken for the holder, and once released the lock is another thread's to take.
TEST(LockOwner, TellsTheHoldingThreadFromOthers) {
  std::timed_mutex mutex;
  LockOwner owner;
  EXPECT_FALSE(owner.is_current_thread());
  {
    auto held = lock_owned(mutex, owner);
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(owner.is_current_thread());
    EXPECT_FALSE(lock_owned(mutex, owner).has_value());  // re-entry on the holding thread
    bool elsewhere = true;
    std::thread([&] { elsewhere = owner.is_current_thread(); }).join();
    EXPECT_FALSE(elsewhere);
  }
  EXPECT_FALSE(owner.is_current_thread());
  bool taken = false;
  std::thread([&] {
    auto held = lock_owned(mutex, owner, 1s);
    taken = held.has_value() && owner.is_current_thread();
  }).join();
  EXPECT_TRUE(taken);
  EXPECT_FALSE(owner.is_current_thread());
}

}  // namespace
}  // namespace torvu
