#include "torvu-core/sync.hpp"

#include <chrono>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"

namespace torvu {
namespace {

// Try first without reading the clock; only a contended lock gets a deadline.
// Shared registries are held for short lookups: a brief spin takes most contended locks without
// the holder paying for a wake-up and this thread for a sleep.
constexpr int kSpinsBeforeWait = 64;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

template <class Lock>
Lock lock_with_deadline(Lock lock, std::chrono::nanoseconds timeout) {
  if (lock.try_lock()) return lock;
  for (int spin = 0; spin < kSpinsBeforeWait; ++spin) {
    cpu_relax();
    if (lock.try_lock()) return lock;
  }
  const auto now = std::chrono::steady_clock::now();
  // A deadline past the clock's range waits without one.
  if (timeout > std::chrono::steady_clock::time_point::max() - now) {
    lock.lock();
    return lock;
  }
  if (!lock.try_lock_until(now + timeout)) panic("lock timeout");
  return lock;
}

std::atomic<std::chrono::nanoseconds::rep> holder_timeout{std::chrono::nanoseconds(kSafeLockTimeout).count()};

}  // namespace

std::unique_lock<std::timed_mutex> safe_lock(std::timed_mutex& mutex, std::chrono::nanoseconds timeout) {
  return lock_with_deadline(std::unique_lock(mutex, std::defer_lock), timeout);
}

std::unique_lock<std::shared_timed_mutex> safe_lock(std::shared_timed_mutex& mutex,
                                                    std::chrono::nanoseconds timeout) {
  return lock_with_deadline(std::unique_lock(mutex, std::defer_lock), timeout);
}

std::shared_lock<std::shared_timed_mutex> safe_lock_shared(std::shared_timed_mutex& mutex,
                                                           std::chrono::nanoseconds timeout) {
  return lock_with_deadline(std::shared_lock(mutex, std::defer_lock), timeout);
}

void LockOwner::report_reentry() noexcept {
  if (warned_) return;
  warned_ = true;
  Log::warn("re-entrant reflection access to a locked value skipped");
}

std::chrono::nanoseconds holder_lock_timeout() {
  return std::chrono::nanoseconds(holder_timeout.load(std::memory_order_relaxed));
}

void set_holder_lock_timeout_for_testing(std::chrono::nanoseconds timeout) {
  holder_timeout.store(timeout.count(), std::memory_order_relaxed);
}

}  // namespace torvu
