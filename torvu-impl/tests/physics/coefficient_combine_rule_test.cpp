/*
 * Checks how two coefficients merge when their combine rules differ, and that a rule survives a
 * save and load as a numeric id.
 */
#include "torvu-impl/physics/coefficient_combine_rule.hpp"

#include <gtest/gtest.h>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu::coefficient_combine_rule_test {
namespace {

TEST(CoefficientCombineRule, TheLaterRuleOfThePairDecides) {
  using R = CoefficientCombineRule;
  struct Case {
    R a, b;
    f32 expected;
  };
  // The inputs stay at 0.2 and 0.8, so each result reveals which rule was applied, whichever side
  // it came from. Min beats Average (0.2), Multiply beats Average (0.2 * 0.8 = 0.16), Max beats
  // Min (0.8), and ClampedSum beats Max (0.2 + 0.8 = 1.0).
  const Case cases[] = {
      {R::Average, R::Average, 0.5f}, {R::Min, R::Average, 0.2f},   {R::Average, R::Multiply, 0.16f},
      {R::Max, R::Min, 0.8f},         {R::ClampedSum, R::Max, 1.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(combine_coefficients(0.2f, c.a, 0.8f, c.b), c.expected);
}

TEST(CoefficientCombineRule, SavedAsIdAndUnknownIdsRefused) {
  CoefficientCombineRule rule = CoefficientCombineRule::Max;
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Rule", rule, writer));
  std::string text = writer.save_ascii_to_string();
  EXPECT_NE(text.find("Rule[Id<u32:3>]"), std::string::npos) << text;

  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  CoefficientCombineRule loaded = CoefficientCombineRule::Average;
  ASSERT_TRUE(torvu::visit("Rule", loaded, *reader));
  EXPECT_EQ(loaded, CoefficientCombineRule::Max);

  text.replace(text.find("Id<u32:3>"), 9, "Id<u32:7>");
  // Loading the text still succeeds, because the id is not judged until visit turns it into a
  // rule.
  reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  const VisitResult result = torvu::visit("Rule", loaded, *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "user defined error: Unknown ID for type `CoefficientCombineRule`: `7`");
  EXPECT_EQ(ReflectRef::of(loaded).type_name(), "torvu_impl::scene::graph::physics::CoefficientCombineRule");
}

}  // namespace
}  // namespace torvu::coefficient_combine_rule_test
