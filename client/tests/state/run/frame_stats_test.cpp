// The drawn-frame gate: work only a drawn frame shows runs once per draw, for all the time owed.
#include "client/state/run/frame_stats.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace varlen::client {
namespace frame_stats_test {

using game::f32;
using game::u64;

TEST(DrawnFrameGate, OpensOnTheFirstStepAfterEachDrawWithTheTimeOfTheStepsSince) {
  constexpr f32 kStep = 1.0f / 192.0f;
  struct Step {
    u64 frames_drawn;
    std::optional<f32> opens_for;
  };
  // Four steps a frame, as a slow frame's catch-up runs them, after two steps before any draw.
  const std::vector<Step> steps = {
      {0, kStep},     {0, kStep},                                    // nothing drawn yet: every step
      {1, kStep},     {1, std::nullopt}, {1, std::nullopt}, {1, std::nullopt},
      {2, 4 * kStep}, {2, std::nullopt}, {2, std::nullopt}, {2, std::nullopt},
      {5, 4 * kStep},  // frames drawn without a step between count as one
      {6, kStep},
  };
  DrawnFrameGate gate;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::optional<f32> opened = gate.open(steps[i].frames_drawn, kStep);
    ASSERT_EQ(opened.has_value(), steps[i].opens_for.has_value()) << "step " << i;
    if (opened) EXPECT_NEAR(*opened, *steps[i].opens_for, 1e-6f) << "step " << i;
  }
}

// A window that draws nothing for a while (hidden, or its draws held back) still sees its crowd
// move on a few times a second.
TEST(DrawnFrameGate, AQuarterSecondOwedWithoutADrawOpensIt) {
  constexpr f32 kStep = 1.0f / 192.0f;
  DrawnFrameGate gate;
  ASSERT_TRUE(gate.open(1, kStep));
  int opened = 0;
  f32 total = 0.0f;
  for (int i = 0; i < 192; ++i)
    if (const std::optional<f32> dt = gate.open(1, kStep)) {
      ++opened;
      total += *dt;
      EXPECT_GE(*dt, DrawnFrameGate::kMostOwed);
      EXPECT_LT(*dt, DrawnFrameGate::kMostOwed + kStep);
    }
  EXPECT_EQ(opened, 3);
  EXPECT_NEAR(total + gate.owed, 192 * kStep, 1e-4f) << "no time is lost";
}

}  // namespace frame_stats_test
}  // namespace varlen::client
