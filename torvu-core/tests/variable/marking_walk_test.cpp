// The walk that marks every inheritable property inside an object: the order it visits in, the
// form it descends through, and what it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace marking_walk_test {
using namespace torvu;

struct Leaf {
  InheritableVariable<u32> count{1u};
  InheritableVariable<bool> on{true};
  friend bool operator==(const Leaf&, const Leaf&) = default;
  TORVU_REFLECT(Leaf, "test::walk::Leaf", "torvu-core", TORVU_FIELD(count), TORVU_FIELD(on))
};

struct Plain {
  f32 weight = 1.0f;
  std::string label = "x";
  TORVU_REFLECT(Plain, "test::walk::Plain", "torvu-core", TORVU_FIELD(weight), TORVU_FIELD(label))
};

struct Root {
  InheritableVariable<Leaf> nested;
  std::vector<InheritableVariable<f32>> empty;
  std::unordered_map<std::string, InheritableVariable<f32>> named{{"a", InheritableVariable<f32>(2.0f)}};
  Leaf skipped;
  Plain plain;
  TORVU_REFLECT(Root, "test::walk::Root", "torvu-core", TORVU_FIELD(nested), TORVU_FIELD(empty),
                TORVU_FIELD(named), TORVU_FIELD(skipped), TORVU_FIELD(plain))
};

constexpr VariableFlags kClean = VariableFlags::NONE;

std::vector<std::string> visited_names(Root& root, std::span<const TypeId> skipped) {
  std::vector<std::string> names;
  apply_recursively_mut(
      ReflectMut::of(root), [&](ReflectMut visited) { names.emplace_back(visited.vtable()->own_type_name); },
      skipped);
  return names;
}

TEST(MarkingWalk, VisitsDepthFirstThroughTheFirstFormAnObjectGives) {
  Root root;
  const std::vector<std::string> names = visited_names(root, {});
  const std::string f32_variable(type_name_v<InheritableVariable<f32>>);
  const std::string u32_variable(type_name_v<InheritableVariable<u32>>);
  const std::string bool_variable(type_name_v<InheritableVariable<bool>>);
  const std::vector<std::string> expected = {
      "test::walk::Root",
      // An inheritable value is entered through its value, whose fields are variables again.
      std::string(type_name_v<InheritableVariable<Leaf>>), "test::walk::Leaf", u32_variable, "u32", bool_variable,
      "bool",
      // An empty list is visited and ends there.
      std::string(type_name_v<std::vector<InheritableVariable<f32>>>),
      // A map is walked through its values only, never its keys.
      std::string(type_name_v<std::unordered_map<std::string, InheritableVariable<f32>>>), f32_variable, "f32",
      "test::walk::Leaf", u32_variable, "u32", bool_variable, "bool",
      // A record without variables is walked down to its leaves, which end the walk.
      "test::walk::Plain", "f32", std::string(type_name_v<std::string>)};
  EXPECT_EQ(names, expected);
}

TEST(MarkingWalk, SkippedTypesAreNeitherMarkedNorEntered) {
  Root root;
  const TypeId skipped[] = {TypeId::of<Leaf>()};
  const std::vector<std::string> names = visited_names(root, skipped);
  EXPECT_EQ(std::count(names.begin(), names.end(), "test::walk::Leaf"), 0);

  mark_inheritable_properties_non_modified(ReflectMut::of(root), skipped);
  EXPECT_EQ(root.nested.flags(), kClean) << "the variable itself is no Leaf";
  EXPECT_TRUE(root.nested.get().count.is_modified()) << "its Leaf value is skipped";
  EXPECT_TRUE(root.skipped.count.is_modified());
  EXPECT_TRUE(root.skipped.on.is_modified());
  EXPECT_FALSE(root.named.at("a").is_modified());
}

TEST(MarkingWalk, BothMarkingsReachVariablesNestedInsideAVariablesValue) {
  Root root;
  mark_inheritable_properties_non_modified(ReflectMut::of(root), {});
  EXPECT_FALSE(root.nested.get().count.is_modified());
  EXPECT_FALSE(root.skipped.count.is_modified());
  EXPECT_FALSE(root.nested.get().on.is_modified());
  EXPECT_FALSE(root.nested.is_modified());
  EXPECT_FALSE(root.named.at("a").is_modified());

  mark_inheritable_properties_modified(ReflectMut::of(root), {});
  EXPECT_TRUE(root.nested.is_modified());
  EXPECT_TRUE(root.nested.get().on.is_modified());
  EXPECT_TRUE(root.named.at("a").is_modified());

  // A record holding no variable anywhere: the walk changes nothing and finds nothing.
  Plain plain;
  usize found = 0;
  do_with_inheritable_variables(ReflectMut::of(plain), [&](ReflectInheritableVariableMut) { ++found; }, {});
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(plain.weight, 1.0f);
  EXPECT_EQ(plain.label, "x");
}

}  // namespace marking_walk_test
