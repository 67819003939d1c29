#pragma once

#include <chrono>
#include <mutex>
#include <shared_mutex>

namespace torvu {

// Shared engine registries are locked through `safe_lock`: a thread waits at most this long
// and then stops the program with "lock timeout", so a deadlock ends with a message.
inline constexpr std::chrono::seconds kSafeLockTimeout{10};

std::unique_lock<std::timed_mutex> safe_lock(std::timed_mutex& mutex,
                                             std::chrono::nanoseconds timeout = kSafeLockTimeout);
std::unique_lock<std::shared_timed_mutex> safe_lock(std::shared_timed_mutex& mutex,
                                                    std::chrono::nanoseconds timeout = kSafeLockTimeout);
std::shared_lock<std::shared_timed_mutex> safe_lock_shared(
    std::shared_timed_mutex& mutex, std::chrono::nanoseconds timeout = kSafeLockTimeout);

}  // namespace torvu
