#include "torvu-core/sync.hpp"

#include <gtest/gtest.h>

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
  std::unique_lock held(mutex);
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    held.unlock();
  });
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

}  // namespace
}  // namespace torvu
