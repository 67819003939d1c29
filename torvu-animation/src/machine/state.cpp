#include "torvu-animation/machine/state.hpp"

#include <atomic>
#include <random>

#include "torvu-animation/machine/layer.hpp"

namespace torvu::machine::state_detail {

usize random_index(usize count) {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_int_distribution<usize>(0, count - 1)(generator);
}

}  // namespace torvu::machine::state_detail

namespace torvu::machine {

u64 next_layer_stamp() {
  static std::atomic<u64> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace torvu::machine
