/*
 * Checks the time types: SecondsF64 admits finite values only, negative ones included, and Tick
 * orders by its number. It also pins how many ticks a float countdown takes.
 */
#include "game/time_units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "torvu-test/expect_panic.hpp"

namespace varlen::game {
namespace time_units_test {

TEST(SecondsF64, AcceptsFiniteDurationsAndStopsOnOthers) {
  EXPECT_EQ(SecondsF64(0.0).get(), 0.0);
  EXPECT_EQ(SecondsF64(-2.5).get(), -2.5);
  EXPECT_EQ(SecondsF64(1.5).debug(), "SecondsF64(1.5)");
  EXPECT_PANIC((void)SecondsF64(std::numeric_limits<f64>::infinity()), "SecondsF64::new: non-finite inf");
  EXPECT_PANIC((void)SecondsF64(std::nan("")), "SecondsF64::new: non-finite NaN");
}

TEST(Tick, TextAndTickLength) {
  EXPECT_EQ(Tick(5).debug(), "Tick(5)");
  EXPECT_LT(Tick(4), Tick(5));
  // Ten seconds of countdown in float ticks take 1921 ticks, not 1920.
  f32 left = 10.0f;
  // Rounding in the repeated subtraction leaves a tiny positive rest after 1920 steps, so the loop
  // runs once more.
  int ticks = 0;
  while (left > 0.0f) {
    left -= kTickSeconds;
    ++ticks;
  }
  EXPECT_EQ(ticks, 1921);
}

}  // namespace time_units_test
}  // namespace varlen::game
