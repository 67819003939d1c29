/*
 * Steps a transition through time, asks whether it may start from a given state, and saves and
 * reloads it in the current and an older layout. Advancing sets the blend factor to the elapsed
 * share of the transition time; the step that finishes returns true and puts both factor and
 * elapsed time back to zero.
 */
#include "torvu-animation/machine/transition.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "machine_test_support.hpp"

namespace torvu::machine::transition_test {
namespace {

using namespace machine_testing;

TEST(Transition, AdvancesAndFinishes) {
  // In the second row, steps of 0.4 give 0.4 and 0.8; the third would reach 1.2, past the time of
  // 1, so it finishes and the factor reads 0.
  const struct {
    f32 time;
    std::vector<f32> steps;
    std::vector<f32> factors;  // after each step; the last step finishes
  } cases[] = {
      {1.0f, {0.25f, 0.25f, 0.25f, 0.25f}, {0.25f, 0.5f, 0.75f, 0.0f}},
      {1.0f, {0.4f, 0.4f, 0.4f}, {0.4f, 0.8f, 0.0f}},
      {0.0f, {0.1f}, {0.0f}},
      {-1.0f, {0.1f}, {0.0f}},
      {std::numeric_limits<f32>::quiet_NaN(), {0.1f}, {0.0f}},
  };
  // Zero, negative and NaN times must finish on the first step. NaN needs care, because every
  // ordering comparison with it is false and a plain "elapsed >= time" would never end.
  for (const auto& c : cases) {
    Transition<H> t("t", Handle<State<H>>(1, 1), Handle<State<H>>(2, 1), c.time, "Go");
    for (usize i = 0; i < c.steps.size(); ++i) {
      const bool finished = t.advance(c.steps[i]);
      EXPECT_EQ(finished, i + 1 == c.steps.size()) << c.time << " step " << i;
      EXPECT_NEAR(t.blend_factor, c.factors[i], 1e-6) << c.time << " step " << i;
    }
    EXPECT_EQ(t.elapsed_time, 0.0f);
  }
}

TEST(Transition, StartsOnlyFromItsSourceToAnotherState) {
  ParameterContainer parameters;
  parameters.add("Go", Parameter::rule(true));
  const Animations animations;
  const Handle<State<H>> a(1, 1), b(2, 1);
  EXPECT_TRUE(Transition<H>("t", a, b, 1.0f, "Go").can_start_from(a, parameters, animations));
  EXPECT_FALSE(Transition<H>("t", a, b, 1.0f, "Go").can_start_from(b, parameters, animations));
  // The condition holds here, yet a transition whose source is also its destination is refused.
  EXPECT_FALSE(Transition<H>("t", a, a, 1.0f, "Go").can_start_from(a, parameters, animations));
  // A condition naming a missing parameter counts as false.
  EXPECT_FALSE(Transition<H>("t", a, b, 1.0f, "Missing").can_start_from(a, parameters, animations));
}

TEST(Transition, SavedFormAndTheOlderForm) {
  Transition<H> saved("Run", Handle<State<H>>(1, 1), Handle<State<H>>(2, 3), 0.3f, "Go");
  saved.blend_factor = 0.5f;
  saved.elapsed_time = 0.1f;
  Visitor writer;
  ASSERT_TRUE(saved.visit("Data", writer));
  const std::string text = writer.save_ascii_to_string();
  auto reader = Visitor::load_from_memory(text);
  Transition<H> loaded;
  ASSERT_TRUE(loaded.visit("Data", *reader));
  // One side has an elapsed time of 0.1 and the other 0, so equality leaves that field out.
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(loaded.elapsed_time, 0.0f);

  // An older writer: "Invert" and "Rule" in place of "Condition".
  Visitor old;
  {
    auto region = old.enter_region("Data");
    std::string name = "Jump", rule = "Jump";
    f32 time = 0.2f, factor = 0.0f;
    bool invert = true;
    Handle<State<H>> s(1, 1), d(2, 1);
    ASSERT_TRUE(torvu::visit("Name", name, old));
    ASSERT_TRUE(torvu::visit("TransitionTime", time, old));
    ASSERT_TRUE(torvu::visit("Source", s, old));
    ASSERT_TRUE(torvu::visit("Dest", d, old));
    ASSERT_TRUE(torvu::visit("BlendFactor", factor, old));
    ASSERT_TRUE(torvu::visit("Invert", invert, old));
    ASSERT_TRUE(torvu::visit("Rule", rule, old));
  }
  auto old_reader = Visitor::load_from_memory(old.save_ascii_to_string());
  Transition<H> upgraded;
  ASSERT_TRUE(upgraded.visit("Data", *old_reader));
  // The old pair becomes one condition: the rule's name turns into a parameter node, and the true
  // invert flag wraps it in a negation.
  EXPECT_EQ(upgraded.condition, LogicNode<H>::not_(LogicNode<H>::parameter("Jump")));
}

}  // namespace
}  // namespace torvu::machine::transition_test
