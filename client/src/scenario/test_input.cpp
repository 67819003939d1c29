#include "client/scenario/test_input.hpp"

#include <cstdio>

#include <fmt/format.h>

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

void TestInputPlayer::record_event(TestEvent event) {
  std::string line;
  if (const auto* sample = std::get_if<ViewmodelRenderPathSample>(&event))
    line = fmt::format("[TICK:{}] Viewmodel render path sample: {} = {}\n", tick, sample->label,
                       sample->render_path);
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  events.push_back(std::move(event));
}

}  // namespace varlen::client
