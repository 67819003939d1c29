/*
 * Hands out increasing serial numbers, starting at 1, to any thread.
 */
#include "torvu-animation/serial.hpp"

#include <atomic>

namespace torvu {

u64 next_animation_serial() {
  static std::atomic<u64> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace torvu
