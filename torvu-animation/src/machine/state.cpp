/*
 * Draws a uniform index from 0 to count - 1 with a per-thread generator; count must be at least 1.
 */
#include "torvu-animation/machine/state.hpp"

#include <random>

namespace torvu::machine::state_detail {

usize random_index(usize count) {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_int_distribution<usize>(0, count - 1)(generator);
}

}  // namespace torvu::machine::state_detail
