/*
 * Compares the `det` functions with the C library over sampled ranges, then checks chosen edge
 * values and a quaternion built from them.
 */
#include "varlen-tools/det_math.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace varlen::tools {
namespace {

// Close to the C library everywhere the generator uses them, far beyond what data needs.
TEST(DetMath, AgreesWithTheLibraryAcrossTheRange) {
  for (double x = -40.0; x <= 40.0; x += 0.0137) {
    EXPECT_NEAR(det::sin(x), std::sin(x), 1e-13) << x;
    EXPECT_NEAR(det::cos(x), std::cos(x), 1e-13) << x;
    EXPECT_NEAR(det::atan(x), std::atan(x), 1e-13) << x;
    // As x passes 0 and 3 the signs of the two arguments change, which takes `atan2` through three
    // quadrants.
    EXPECT_NEAR(det::atan2(x, 3.0 - x), std::atan2(x, 3.0 - x), 1e-13) << x;
    // The tolerance is relative: at x = 40 the value is about 22026, so about 2.2e-9 is allowed.
    EXPECT_NEAR(det::exp(x / 4.0), std::exp(x / 4.0), 1e-13 * std::exp(x / 4.0)) << x;
    const double positive = std::abs(x) * 25.0 + 1e-6;
    EXPECT_NEAR(det::log(positive), std::log(positive), 1e-13) << x;
    EXPECT_NEAR(det::pow(positive, 0.37), std::pow(positive, 0.37), 1e-12 * std::pow(positive, 0.37)) << x;
  }
  for (double x = -1.0; x <= 1.0; x += 0.001) {
    EXPECT_NEAR(det::acos(x), std::acos(x), 1e-12) << x;
    EXPECT_NEAR(det::asin(x), std::asin(x), 1e-12) << x;
  }
  EXPECT_EQ(det::atan2(0.0, -1.0), det::kPi);
  EXPECT_EQ(det::atan2(1.0, 0.0), det::kPi / 2);
  EXPECT_EQ(det::pow(0.0, 2.0), 0.0);
  EXPECT_TRUE(std::isnan(det::log(-1.0)));
  // A quaternion holds half the angle, so 1 radian gives w = cos 0.5.
  const glm::quat q = det::axis_angle({0, 1, 0}, 1.0f);
  EXPECT_NEAR(q.w, std::cos(0.5f), 1e-7f);
  EXPECT_NEAR(q.y, std::sin(0.5f), 1e-7f);
}

}  // namespace
}  // namespace varlen::tools
