#pragma once

// Members whose copy is not a plain copy: `NotCopied<T>` gives every copy a fresh T (a file-system
// watcher belongs to the object that started it), `CopiedUnderLock<T>` guards its T with a lock
// of its own and copies it while holding the source's lock, taken with the engine's 10-second
// deadline (on expiry the program stops with "lock timeout").
#include <mutex>
#include <utility>

#include "torvu-core/sync.hpp"

namespace torvu {

template <class T>
class NotCopied {
 public:
  NotCopied() = default;
  explicit NotCopied(T value) : value_(std::move(value)) {}
  NotCopied(const NotCopied&) : value_() {}
  NotCopied& operator=(const NotCopied&) {
    value_ = T();
    return *this;
  }
  NotCopied(NotCopied&&) noexcept = default;
  NotCopied& operator=(NotCopied&&) noexcept = default;

  T& get() { return value_; }
  const T& get() const { return value_; }

 private:
  T value_;
};

template <class T>
class CopiedUnderLock {
 public:
  CopiedUnderLock() = default;
  explicit CopiedUnderLock(T value) : value_(std::move(value)) {}
  CopiedUnderLock(const CopiedUnderLock& other) : value_(other.copy()) {}
  CopiedUnderLock& operator=(const CopiedUnderLock& other) {
    if (this != &other) {
      T copied = other.copy();
      const auto lock = safe_lock(mutex_);
      value_ = std::move(copied);
    }
    return *this;
  }

  // Calls `f` with the value while holding the lock.
  template <class F>
  decltype(auto) with(F&& f) {
    const auto lock = safe_lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  template <class F>
  decltype(auto) with(F&& f) const {
    const auto lock = safe_lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  T copy() const {
    const auto lock = safe_lock(mutex_);
    return value_;
  }
  std::timed_mutex& mutex() const { return mutex_; }

 private:
  mutable std::timed_mutex mutex_;
  T value_{};
};

}  // namespace torvu
