/*
 * Checks boolean conditions built as trees of LogicNode, whose leaves name a parameter or an
 * animation and get their values from the containers passed to calculate_value. One test runs a
 * table of conditions against a single set of parameters and animations. The other two send trees
 * through a Visitor and back, covering equality after loading, an unknown node id and nesting
 * beyond the limit.
 */
#include "torvu-animation/machine/condition.hpp"

#include <gtest/gtest.h>

#include "machine_test_support.hpp"

namespace torvu::machine::condition_test {
namespace {

using namespace machine_testing;
using Logic = LogicNode<H>;

TEST(LogicNode, CalculatesOverRulesAndAnimationEnds) {
  ParameterContainer parameters;
  parameters.add("Run", Parameter::rule(true));
  parameters.add("Crouch", Parameter::rule(false));
  parameters.add("Speed", Parameter::weight(1.0f));
  Animations animations;
  Animation<H> ended;
  ended.looped = false;
  ended.set_time_slice({0.0f, 2.0f});
  ended.set_time_position(2.0f);
  Animation<H> almost = ended;
  almost.set_time_position(1.99f);
  // Stands at the end of its slice just like ended and differs in looped alone, so the flag by
  // itself decides that it has not ended.
  Animation<H> looping = ended;
  looping.looped = true;
  const auto h_ended = animations.add(ended);
  const auto h_almost = animations.add(almost);
  const auto h_looping = animations.add(looping);

  // A missing parameter and one that is not a rule both read as false, so negating a missing name
  // gives true, and Speed gives false despite its weight of 1. An animation that no longer exists
  // counts as ended.
  const struct {
    const char* name;
    Logic condition;
    bool expected;
  } cases[] = {
      {"and not", Logic::and_(Logic::parameter("Run"), Logic::not_(Logic::parameter("Crouch"))), true},
      {"and not missing", Logic::and_(Logic::parameter("Run"), Logic::not_(Logic::parameter("Missing"))), true},
      {"weight leaf", Logic::parameter("Speed"), false},
      {"xor of trues", Logic::xor_(Logic::parameter("Run"), Logic::parameter("Run")), false},
      {"xor", Logic::xor_(Logic::parameter("Run"), Logic::parameter("Crouch")), true},
      {"or of falses", Logic::or_(Logic::parameter("Crouch"), Logic::parameter("Missing")), false},
      {"or", Logic::or_(Logic::parameter("Crouch"), Logic::parameter("Run")), true},
      {"ended: dead handle", Logic::is_animation_ended(Handle<Animation<H>>(9, 1)), true},
      {"ended: at the end", Logic::is_animation_ended(h_ended), true},
      {"ended: short of it", Logic::is_animation_ended(h_almost), false},
      {"ended: looping", Logic::is_animation_ended(h_looping), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.condition.calculate_value(parameters, animations), c.expected) << c.name;
}

TEST(LogicNode, SavedFormReadsBackEqual) {
  const Logic condition =
      Logic::or_(Logic::and_(Logic::parameter("A"), Logic::not_(Logic::parameter("B"))),
                 Logic::xor_(Logic::is_animation_ended(Handle<Animation<H>>(2, 3)), Logic::parameter("C")));
  Logic copy = condition;
  EXPECT_EQ(copy, condition);
  Visitor writer;
  ASSERT_TRUE(copy.visit("Condition", writer));
  const std::string text = writer.save_ascii_to_string();
  auto reader = Visitor::load_from_memory(text);
  Logic loaded;
  ASSERT_TRUE(loaded.visit("Condition", *reader));
  EXPECT_EQ(loaded, condition);
  EXPECT_NE(loaded, Logic::parameter("A"));

  std::string broken = text;
  // The first node id in the text becomes 6, which no node kind has. Were the pattern absent, find
  // would return npos and replace would throw.
  broken.replace(broken.find("Id<u32:2>"), 9, "Id<u32:6>");
  auto bad = Visitor::load_from_memory(broken);
  const auto result = loaded.visit("Condition", *bad);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `LogicNode`: `6`"), std::string::npos);
}

TEST(LogicNode, DeepNestingFromAFileIsRefused) {
  Logic deep = Logic::parameter("X");
  // Wraps the leaf in four more negations than the limit. The limit binds on reading: the same
  // tree is written without an error.
  for (u32 i = 0; i < kMaxConditionDepth + 4; ++i) deep = Logic::not_(std::move(deep));
  Visitor writer;
  ASSERT_TRUE(deep.visit("Condition", writer));
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  Logic loaded;
  EXPECT_FALSE(loaded.visit("Condition", *reader));
}

}  // namespace
}  // namespace torvu::machine::condition_test
