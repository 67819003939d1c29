#include "torvu-math/smooth_angle.hpp"

#include <gtest/gtest.h>

namespace torvu {
namespace {

TEST(SmoothAngle, DebugText) {
  EXPECT_EQ(SmoothAngle{}.debug(), "SmoothAngle { angle: 0.0, target: 0.0, speed: 0.0 }");
  EXPECT_EQ((SmoothAngle{1.5f, -3.0f, 1e-7f}).debug(true),
            "SmoothAngle {\n    angle: 1.5,\n    target: -3.0,\n    speed: 1e-7,\n}");
}

}  // namespace
}  // namespace torvu
