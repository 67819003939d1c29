/*
 * Checks that looking a name up in a parameter container agrees with its current definition list,
 * whichever route changed that list: add, set, the mutable list or reflection. The same container
 * is then saved, read back and read from damaged text, and a pose weight turns names into numbers
 * through it. Each test builds its own container, so no state passes between them.
 */
#include "torvu-animation/machine/parameter.hpp"

#include <gtest/gtest.h>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu::machine::parameter_test {
namespace {

TEST(ParameterContainer, LastDefinitionOfANameWins) {
  ParameterContainer parameters;
  EXPECT_EQ(parameters.get("Run"), nullptr);
  parameters.add("Run", Parameter::rule(false));
  parameters.add("Run", Parameter::rule(true));
  EXPECT_EQ(*parameters.get("Run"), Parameter::rule(true));
  // Names are matched with their case, so "run" does not find "Run".
  EXPECT_EQ(parameters.get("run"), nullptr);
  parameters.set("Run", Parameter::rule(false));
  // Entry 0 was false from the start. The change shows in entry 1, which goes from true to false:
  // set overwrites the later duplicate in place.
  EXPECT_EQ(parameters.definitions()[0].value, Parameter::rule(false));
  EXPECT_EQ(parameters.definitions()[1].value, Parameter::rule(false));
  parameters.definitions_mut()[0].value = Parameter::rule(true);
  EXPECT_EQ(parameters.definitions()[0].value, Parameter::rule(true));

  parameters.add("Speed", Parameter::weight(0.5f));
  EXPECT_EQ(*parameters.get("Speed")->as_weight(), 0.5f);
  parameters.add("Aim", Parameter::rule(true));
  parameters.set("Aim", Parameter::weight(1.0f));  // the kind may change
  EXPECT_EQ(*parameters.get("Aim"), Parameter::weight(1.0f));
  // Setting a name that has no definition creates one, so a later get finds it.
  parameters.set("New", Parameter::index(3));
  EXPECT_EQ(*parameters.get("New")->as_index(), 3u);
}

TEST(ParameterContainer, RenamingThroughReflectionIsFound) {
  ParameterContainer parameters;
  parameters.add("Old", Parameter::weight(1.0f));
  // Looking the name up before the rename matters: a position remembered here would give a stale
  // answer in the checks after the edit.
  ASSERT_NE(parameters.get("Old"), nullptr);
  ReflectMut::of(parameters).field_mut("parameters", [](std::optional<ReflectMut> list) {
    // A failed ASSERT in a lambda leaves only that lambda, so the lookups at the end of the test
    // run either way.
    ASSERT_TRUE(list);
    downcast_mut<std::vector<ParameterDefinition>>(*list, [](std::vector<ParameterDefinition>* definitions) {
      ASSERT_NE(definitions, nullptr);
      (*definitions)[0].name = "New";
    });
  });
  EXPECT_EQ(parameters.get("Old"), nullptr);
  ASSERT_NE(parameters.get("New"), nullptr);
}

TEST(ParameterContainer, SavedFormReadsBack) {
  ParameterContainer parameters;
  parameters.add("Weight", Parameter::weight(0.25f));
  parameters.add("Rule", Parameter::rule(true));
  parameters.add("Index", Parameter::index(7));
  parameters.add("Point", Parameter::sampling_point({0.5f, 1.0f}));
  Visitor writer;
  ASSERT_TRUE(parameters.visit("Parameters", writer));
  const std::string text = writer.save_ascii_to_string();
  // Items are numbered from zero in the order they were added, so "Index", the third, is Item2.
  EXPECT_NE(text.find("Item2[Name<str:\"Index\">]"), std::string::npos) << text;
  EXPECT_NE(text.find("Value[Id<u32:2>0<u32:7>]"), std::string::npos) << text;
  for (const bool binary : {false, true}) {
    auto reader = binary ? Visitor::load_from_memory(*writer.save_binary_to_vec()) : Visitor::load_from_memory(text);
    ASSERT_TRUE(reader);
    ParameterContainer loaded;
    ASSERT_TRUE(loaded.visit("Parameters", *reader));
    EXPECT_EQ(loaded, parameters);
    EXPECT_EQ(*loaded.get("Point")->as_sampling_point(), glm::vec2(0.5f, 1.0f));
  }

  std::string broken = text;
  // The pattern is 15 characters long and so is its replacement; only the kind's id changes, from
  // 2 to 4.
  broken.replace(broken.find("Value[Id<u32:2>"), 15, "Value[Id<u32:4>");
  auto reader = Visitor::load_from_memory(broken);
  ParameterContainer loaded;
  const auto result = loaded.visit("Parameters", *reader);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `Parameter`: `4`"), std::string::npos);
  // Reading stops at the damaged third item. "Weight" and "Rule", read before it, stay in the
  // container, and "Point" after it is not reached.
  EXPECT_EQ(loaded.definitions().size(), 2u);
  EXPECT_NE(loaded.get("Rule"), nullptr);
}

TEST(PoseWeight, ResolvesConstantsAndWeightParameters) {
  ParameterContainer parameters;
  parameters.add("W", Parameter::weight(0.75f));
  parameters.add("R", Parameter::rule(true));
  EXPECT_EQ(PoseWeight::constant(0.3f).resolve(parameters), 0.3f);
  EXPECT_EQ(PoseWeight::parameter("W").resolve(parameters), 0.75f);
  // A rule is not converted to a number: even a true one resolves to 0, just like a missing name.
  EXPECT_EQ(PoseWeight::parameter("R").resolve(parameters), 0.0f);
  EXPECT_EQ(PoseWeight::parameter("missing").resolve(parameters), 0.0f);
}

// One weight read again and again follows every change of the parameters it reads: new values,
// a later definition of its name, renames, a missing name that comes, another container.
TEST(PoseWeight, KeepsFindingItsParameterAcrossChanges) {
  const PoseWeight weight = PoseWeight::parameter("W");
  ParameterContainer parameters;
  EXPECT_EQ(weight.resolve(parameters), 0.0f);
  parameters.add("Other", Parameter::weight(0.1f));
  EXPECT_EQ(weight.resolve(parameters), 0.0f);
  parameters.add("W", Parameter::weight(0.5f));
  EXPECT_EQ(weight.resolve(parameters), 0.5f);
  parameters.set("W", Parameter::weight(0.25f));
  EXPECT_EQ(weight.resolve(parameters), 0.25f);
  parameters.add("W", Parameter::weight(0.75f));  // the last definition wins
  EXPECT_EQ(weight.resolve(parameters), 0.75f);
  // The list is now Other, W (0.25), X (0.75), so the lookup falls back to the earlier W.
  parameters.definitions_mut()[2].name = "X";
  EXPECT_EQ(weight.resolve(parameters), 0.25f);
  ParameterContainer other;
  other.add("W", Parameter::weight(0.9f));
  // "W" is at index 0 here but at index 1 in the first container, so a position found in one must
  // not be used for the other.
  EXPECT_EQ(weight.resolve(other), 0.9f);
  EXPECT_EQ(weight.resolve(parameters), 0.25f);
  // This leaves Other and X. Index 1 is still in range but now holds X, so a bounds check alone
  // would not reveal that W is gone.
  parameters.definitions_mut().erase(parameters.definitions_mut().begin() + 1);
  EXPECT_EQ(weight.resolve(parameters), 0.0f);
  EXPECT_EQ(weight, PoseWeight::parameter("W"));
}

}  // namespace
}  // namespace torvu::machine::parameter_test
