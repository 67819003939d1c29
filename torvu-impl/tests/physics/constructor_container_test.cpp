/*
 * Checks that a newly built node registry can create the nodes that scene files refer to by type
 * UUID. Entries are looked up through map(), and blank nodes are made with try_create(). The first
 * test takes the pivot entry apart and compares its named variant with the blank nodes. The second
 * walks a table of UUIDs and groups and pins the number of entries, so registering another node
 * type also means adding a row here.
 */
#include "torvu-impl/physics/constructor_container.hpp"

#include <gtest/gtest.h>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/pivot.hpp"

namespace constructor_container_test {

using namespace torvu;

TEST(NodeConstructorContainer, HoldsThePivot) {
  NodeConstructorContainer registry = new_node_constructor_container();
  {
    // The view is confined to this block and is gone before try_create() is called on the same
    // registry.
    const auto view = registry.map();
    const auto& entry = view->at(Pivot::kTypeUuid);
    EXPECT_EQ(entry.group, "");
    EXPECT_EQ(entry.assembly_name, "torvu-impl");
    ASSERT_EQ(entry.variants.size(), 1u);
    EXPECT_EQ(entry.variants[0].name, "Pivot");

    Graph graph;
    VariantResult<Node> made = entry.variants[0].constructor(graph);
    // The result has to hold the owned alternative before as_owned() is used. Its node carries the
    // name "Pivot", while the blank nodes below have an empty name.
    ASSERT_TRUE(made.is_owned());
    EXPECT_EQ(made.as_owned()->object().id(), Pivot::kTypeUuid);
    EXPECT_EQ(made.as_owned()->object().base().name().as_str(), "Pivot");
  }

  // Blank nodes for file reading: default pivots, each with an instance id of its own.
  auto a = registry.try_create(Pivot::kTypeUuid);
  auto b = registry.try_create(Pivot::kTypeUuid);
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)->id(), Pivot::kTypeUuid);
  EXPECT_EQ((*a)->base().name().as_str(), "");
  EXPECT_NE((*a)->base().instance_id(), (*b)->base().instance_id());
  // A UUID without an entry gives an empty result rather than some default node, so a caller must
  // check before dereferencing.
  EXPECT_FALSE(registry.try_create(uuid_literal("5d0c1e2f-3a4b-4c5d-8e6f-7a8b9c0d1e2f")).has_value());
}

TEST(NodeConstructorContainer, HoldsEveryNodeTypeSceneFilesCanName) {
  struct Case {
    std::string_view uuid;
    std::string_view group;
  };
  // The UUIDs are spelled out instead of being taken from the node classes. If a class constant
  // changes, the lookup fails here, just as it would for a file that holds the old value.
  const Case cases[] = {
      {"2b1659ea-a116-4224-bcd4-7931e3ae3b40", "Physics 2D"},  // dim2::Collider
      {"b8d66eda-b69f-4c57-80ba-d76665573565", "Physics 2D"},  // dim2::Joint
      {"bb57b5e0-367a-4490-bf30-7f547407d5b5", ""},            // Rectangle
      {"0b242335-75a4-4c65-9685-3e82a8979047", "Physics 2D"},  // dim2::RigidBody
      {"8b8248e1-1cdf-42a3-9abe-0691de82c519", "Light"},       // DirectionalLight
      {"c81dcc31-7cb9-465f-abd9-b385ac6f4d37", "Light"},       // PointLight
      {"9856a3c1-ced7-47ec-b682-4dc4dea89d8f", "Light"},       // SpotLight
      {"caaf9d7b-bd74-48ce-b7cc-57e9dc65c2e6", "Mesh"},
      {"8b210eff-97a4-494f-ba7a-a581d3f4a442", ""},           // ParticleSystem
      {"28621735-8cd1-4fad-8faf-ecd24bf8aa99", "Sound"},      // Sound
      {"2c7dabc1-5666-4256-b020-01532701e4c6", "Sound"},      // Listener
      {"198d3aca-433c-4ce1-bb25-3190699b757f", ""},           // Camera
      {"bfaa2e82-9c19-4b99-983b-3bc115744a1d", "Physics"},    // Collider
      {"c4d24e48-edd1-4fb2-ad82-4b3d3ea985d8", ""},           // Decal
      {"439d48f5-e3a3-4255-aa08-353c1ca42e3b", "Physics"},    // Joint
      {"dd2ecb96-b1f4-4ee0-943b-2a4d1844e3bb", ""},           // Pivot
      {"4be15a7c-3566-49c4-bba8-2f4ccc57ffed", "Physics"},    // RigidBody
      {"60fd7e34-46c1-4ae9-8803-1f5f4c341518", ""},           // Sprite
      {"4b0a7927-bcd8-41a3-949a-dd10fba8e16a", ""},           // Terrain
      {"44d1c94e-354f-4f9a-b918-9d31c28aa16a", "Animation"},  // AnimationPlayer
      {"4b08c753-2a10-41e3-8fb2-4fd0517e86bc", "Animation"},  // AnimationBlendingStateMachine
      {"d0ce963c-b50a-4707-bd21-af6dc0d1c668", ""},           // NavigationalMesh
      {"f4441683-dcef-472d-9d7d-4adca4579107", "Physics"},    // Ragdoll
      {"aa9a3385-a4af-4faf-a69a-8d3af1a3aa67", "2D"},         // tilemap::TileMap
      {"7e0c138f-e371-4045-bd2c-ff5b165c7ee6", "Light"},      // ReflectionProbe
  };
  NodeConstructorContainer registry = new_node_constructor_container();
  // The loop visits only the listed UUIDs and would not notice an extra registry entry. Equal
  // counts, together with each distinct row being found, mean the two sets match.
  EXPECT_EQ(registry.len(), std::size(cases));
  for (const Case& c : cases) {
    const Uuid uuid = Uuid::parse(c.uuid).value();
    {
      const auto view = registry.map();
      ASSERT_TRUE(view->contains(uuid)) << c.uuid;
      EXPECT_EQ(view->at(uuid).group, c.group) << c.uuid;
      EXPECT_EQ(view->at(uuid).assembly_name, "torvu-impl") << c.uuid;
    }
    auto node = registry.try_create(uuid);
    ASSERT_TRUE(node) << c.uuid;
    // The id is asked of the created node itself, which catches a constructor registered under
    // another type's UUID.
    EXPECT_EQ((*node)->id(), uuid);
  }
}

}  // namespace constructor_container_test
