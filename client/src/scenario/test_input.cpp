#include "client/scenario/test_input.hpp"

namespace varlen::client {

std::optional<u32> TestScenario::duration_ticks() const {
  u32 sum = 0;
  for (const test_input::InputFrame& frame : frames)
    if (__builtin_add_overflow(sum, frame.duration_ticks, &sum)) return std::nullopt;
  return sum;
}

f32 TestScenario::duration_seconds() const {
  return static_cast<f32>(duration_ticks().value_or(0)) / static_cast<f32>(kTestTicksPerSecond);
}

}  // namespace varlen::client
