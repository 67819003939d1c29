#include "torvu-core/sync.hpp"

#include "torvu-core/panic.hpp"

namespace torvu {
namespace {

// Try first without reading the clock; only a contended lock gets a deadline.
template <class Lock>
Lock lock_with_deadline(Lock lock, std::chrono::nanoseconds timeout) {
  if (lock.try_lock()) return lock;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!lock.try_lock_until(deadline)) panic("lock timeout");
  return lock;
}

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

}  // namespace torvu
