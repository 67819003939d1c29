/*
 * Checks that hit points and damage can only be built from finite amounts of zero or more, and
 * that anything else panics with the offending value in the message.
 */
#include "game/health.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "torvu-test/expect_panic.hpp"

namespace varlen::game {
namespace health_test {

TEST(Hp, RefusesNegativeAndNonFiniteAmounts) {
  EXPECT_EQ(Hp(0.0f).get(), 0.0f);
  // Negative zero is not below zero, so it must pass the check.
  EXPECT_EQ(Hp(-0.0f).get(), 0.0f);
  EXPECT_EQ(Hp(100.0f).debug(), "Hp(100.0)");
  EXPECT_PANIC((void)Hp(-0.001f), "Hp::new: must be finite and non-negative, got -0.001");
  // NaN compares false with everything, so a plain "less than zero" test would let it in.
  EXPECT_PANIC((void)Hp(std::nanf("")), "Hp::new: must be finite and non-negative, got NaN");
  EXPECT_PANIC((void)Hp(INFINITY), "Hp::new: must be finite and non-negative, got inf");
}

TEST(Damage, RefusesNegativeAndNonFiniteAmounts) {
  EXPECT_EQ(Damage(30.0f).get(), 30.0f);
  EXPECT_EQ(Damage(0.37f).debug(), "Damage(0.37)");
  EXPECT_PANIC((void)Damage(-1.0f), "Damage::new: must be finite and non-negative, got -1");
  EXPECT_PANIC((void)Damage(std::nanf("")), "Damage::new: must be finite and non-negative, got NaN");
}

}  // namespace health_test
}  // namespace varlen::game
