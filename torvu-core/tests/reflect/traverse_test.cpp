#include "torvu-core/reflect/traverse.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace traverse_test {
using namespace torvu;
using namespace reflect_fixtures;

struct Item {
  u32 number = 0;
  TORVU_REFLECT(Item, "test::Item", "game", TORVU_FIELD(number))
};

struct Scene {
  std::vector<Item> items{Item{1}, Item{2}};
  InheritableVariable<f32> weight{0.5f};
  std::unordered_map<std::string, u32> counts{{"a", 10}, {"b", 20}};
  TORVU_REFLECT(Scene, "test::Scene", "game", TORVU_FIELD(items), TORVU_FIELD(weight), TORVU_FIELD(counts))
};

// The addresses the walk hands to the function, in order.
std::vector<const void*> visits(ReflectMut object, std::span<const TypeId> ignored) {
  std::vector<const void*> seen;
  apply_recursively_mut(
      object, [&](ReflectMut visited) { seen.push_back(visited.data()); }, ignored);
  return seen;
}

TEST(ApplyRecursively, EachObjectBeforeItsContents) {
  Scene scene;
  std::vector<const void*> expected{
      &scene,          &scene.items,           &scene.items[0], &scene.items[0].number,
      &scene.items[1], &scene.items[1].number, &scene.weight,   &scene.weight.get(),
      &scene.counts};
  for (auto& [key, value] : scene.counts) expected.push_back(&value);  // values only, in iteration order
  EXPECT_EQ(visits(ReflectMut::of(scene), {}), expected);
}

TEST(ApplyRecursively, IgnoredTypesAreSkippedWithTheirContents) {
  Scene scene;
  const TypeId items[] = {TypeId::of<Item>()};
  // scene, list, (no items), variable, its value, map, two values
  EXPECT_EQ(visits(ReflectMut::of(scene), items).size(), 7u);

  // A variable is tested by its own type, its value on its own visit by the value's type.
  auto types_seen = [&](std::span<const TypeId> ignored) {
    std::vector<TypeId> seen;
    apply_recursively_mut(
        ReflectMut::of(scene), [&](ReflectMut v) { seen.push_back(v.type_id()); }, ignored);
    return seen;
  };
  auto count = [](const std::vector<TypeId>& seen, TypeId id) {
    return std::count(seen.begin(), seen.end(), id);
  };
  const TypeId variable[] = {TypeId::of<InheritableVariable<f32>>()};
  EXPECT_EQ(count(types_seen(variable), TypeId::of<InheritableVariable<f32>>()), 0);
  EXPECT_EQ(count(types_seen(variable), TypeId::of<f32>()), 0);
  const TypeId value[] = {TypeId::of<f32>()};
  EXPECT_EQ(count(types_seen(value), TypeId::of<InheritableVariable<f32>>()), 1);
  EXPECT_EQ(count(types_seen(value), TypeId::of<f32>()), 0);
  EXPECT_EQ(count(types_seen({}), TypeId::of<f32>()), 1);

  const TypeId whole[] = {TypeId::of<Scene>()};
  EXPECT_TRUE(visits(ReflectMut::of(scene), whole).empty());
}

TEST(ApplyRecursively, EmptyCollectionsAreVisitedAlone) {
  Scene scene;
  scene.items.clear();
  scene.counts.clear();
  EXPECT_EQ(
      visits(ReflectMut::of(scene), {}),
      (std::vector<const void*>{&scene, &scene.items, &scene.weight, &scene.weight.get(), &scene.counts}));
}

TEST(ApplyRecursively, TheSameFunctionObjectKeepsItsState) {
  Scene scene;
  usize calls = 0;
  auto counter = [&calls](ReflectMut) { ++calls; };
  apply_recursively_mut(ReflectMut::of(scene), counter, {});
  EXPECT_EQ(calls, 11u);
}

}  // namespace traverse_test
