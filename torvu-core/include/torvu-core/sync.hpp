#pragma once

// No <thread> and no <chrono> here: nearly every unit reads this header, and with g++ 12 they
// bring stop tokens, semaphores and the clocks' stream I/O. The durations come with <mutex> (its
// timed locks take them); a thread is told apart by a byte of its own.
#include <atomic>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace torvu {

namespace sync_detail {
// The address of the calling thread's copy: unique among live threads, as a thread id is.
inline thread_local const char kThreadTag = 0;
inline const void* current_thread_tag() noexcept { return &kThreadTag; }
}  // namespace sync_detail

// Shared engine registries are locked through `safe_lock`: a thread waits at most this long
// and then stops the program with "lock timeout", so a deadlock ends with a message.
inline constexpr std::chrono::seconds kSafeLockTimeout{10};

std::unique_lock<std::timed_mutex> safe_lock(std::timed_mutex& mutex,
                                             std::chrono::nanoseconds timeout = kSafeLockTimeout);
std::unique_lock<std::shared_timed_mutex> safe_lock(std::shared_timed_mutex& mutex,
                                                    std::chrono::nanoseconds timeout = kSafeLockTimeout);
std::shared_lock<std::shared_timed_mutex> safe_lock_shared(
    std::shared_timed_mutex& mutex, std::chrono::nanoseconds timeout = kSafeLockTimeout);

// The thread holding a shared value's lock. Reflection walks can reach a value from inside a
// callback that already holds its lock (a resource whose data refers back to itself): waiting
// then would only end in "lock timeout", so the holder's own thread is told apart and skipped.
class LockOwner {
 public:
  bool is_current_thread() const noexcept {
    return owner_.load(std::memory_order_relaxed) == sync_detail::current_thread_tag();
  }
  void enter() noexcept {
    owner_.store(sync_detail::current_thread_tag(), std::memory_order_relaxed);
    warned_ = false;
  }
  void leave() noexcept { owner_.store(nullptr, std::memory_order_relaxed); }
  // Warns "re-entrant reflection access to a locked value skipped", once per holding of the lock.
  void report_reentry() noexcept;

 private:
  // Only the holding thread ever finds its own tag here: others read some other tag or none.
  std::atomic<const void*> owner_{nullptr};
  bool warned_ = false;  // touched by the holding thread only
};

// How long a shared value's reflection waits for another thread's lock (10 s; tests shorten it).
std::chrono::nanoseconds holder_lock_timeout();
void set_holder_lock_timeout_for_testing(std::chrono::nanoseconds timeout);

// A lock held by the current thread and recorded in its owner until destroyed.
template <class Lock>
class OwnedLock {
 public:
  OwnedLock(Lock lock, LockOwner& owner) : lock_(std::move(lock)), owner_(&owner) { owner.enter(); }
  OwnedLock(OwnedLock&& other) noexcept
      : lock_(std::move(other.lock_)), owner_(std::exchange(other.owner_, nullptr)) {}
  OwnedLock& operator=(OwnedLock&&) = delete;
  // The owner is cleared before the lock is released (members go after the body).
  ~OwnedLock() { unlock(); }
  void unlock() {
    if (owner_ != nullptr) std::exchange(owner_, nullptr)->leave();
    if (lock_.owns_lock()) lock_.unlock();
  }

 private:
  Lock lock_;
  LockOwner* owner_;
};

// The exclusive lock of `mutex` for the current thread, waiting at most `timeout` for another
// thread ("lock timeout" after that); none, with the warning, when this thread holds it already.
template <class Mutex>
std::optional<OwnedLock<std::unique_lock<Mutex>>> lock_owned(
    Mutex& mutex, LockOwner& owner, std::chrono::nanoseconds timeout = holder_lock_timeout()) {
  if (owner.is_current_thread()) {
    owner.report_reentry();
    return std::nullopt;
  }
  return OwnedLock<std::unique_lock<Mutex>>(safe_lock(mutex, timeout), owner);
}

// Runs `f(value)` under `mutex` as `lock_owned` takes it; false, without running it, when this
// thread holds the lock already.
template <class Mutex, class T, class F>
bool with_lock_owned(Mutex& mutex, LockOwner& owner, T& value, F&& f) {
  auto held = lock_owned(mutex, owner);
  if (!held) return false;
  f(value);
  return true;
}

}  // namespace torvu
