// The 2D physics over a real tile map: a body dropped on rectangle tiles comes to rest on them,
// custom-collider tiles reach the world as their own triangles and hold bodies up by them.
#include <gtest/gtest.h>

#include "dim2_test_support.hpp"
#include "scene/tilemap/tilemap_test_support.hpp"

namespace torvu::dim2::tile_map_physics_test {
namespace {

using namespace testing;
using tilemap::testing::kWallsLayer;

TEST(TileMapPhysics2D, ABodyComesToRestOnRectangleTiles) {
  Graph graph = make_graph();
  // A floor of tiles at grid y = -1 (world y from -1 to 0), x from -5 to 4.
  std::vector<glm::ivec2> floor;
  for (i32 x = -5; x < 5; ++x) floor.push_back({x, -1});
  const auto set = tilemap::TileSetResource::new_embedded(tilemap::testing::rectangle_tile_set());
  const Handle<Node> map = graph.add_node(Node(tilemap::testing::tile_map_with(set, floor)));
  const Handle<Node> ground = add_body(graph, "Ground", {0, 0, 0}, RigidBodyType::Static);
  add_collider(graph, "Tiles", ground, ColliderShape::tile_map(map, ImmutableString("Walls")));
  const Handle<Node> box = add_body(graph, "Box", {0.3f, 3.0f, 0.0f});
  add_collider(graph, "BoxShape", box, ColliderShape::cuboid(glm::vec2(0.25f)));
  (void)logged_during([&] { step(graph, 240); });
  RigidBody& body = node_as<RigidBody>(graph, box);
  const glm::vec3 position = body.base.local_transform().position().get();
  EXPECT_NEAR(position.y, 0.25f, 0.05f) << "resting on the tiles' top edge at y = 0";
  EXPECT_NEAR(body.lin_vel().y, 0.0f, 0.05f);
}

TEST(TileMapPhysics2D, CustomTilesBecomeTheirOwnTriangles) {
  Graph graph = make_graph();
  tilemap::TileSet tile_set = tilemap::testing::rectangle_tile_set();
  tilemap::TileData ramp;
  ramp.colliders[kWallsLayer] =
      tilemap::TileCollider::custom(tilemap::CustomTileColliderResource::new_embedded(
          *tilemap::CustomTileCollider::parse("(0, 0) (1, 0) (0, 1) [0, 1, 2]")));
  std::get<tilemap::TileSetPageSource::Atlas>(tile_set.pages.at({0, 0}).source.value)
      .value.tiles.insert({1, -1}, ramp);
  const auto set = tilemap::TileSetResource::new_embedded(std::move(tile_set));
  const Handle<Node> map =
      graph.add_node(Node(tilemap::testing::tile_map_with(set, {{2, 0}}, {0, 0, 1, -1})));
  const Handle<Node> ground = add_body(graph, "Ground", {0, 0, 0}, RigidBodyType::Static);
  const Handle<Node> walls =
      add_collider(graph, "Ramp", ground, ColliderShape::tile_map(map, ImmutableString("Walls")));
  (void)logged_during([&] { step(graph); });
  const std::optional<physics::NativeColliderState> state =
      native_of(graph).collider(node_as<Collider>(graph, walls).native());
  ASSERT_TRUE(state);
  const auto* mesh = state->desc.shape->as<physics::NativeShape::TriMesh>();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->triangles, (std::vector<std::array<u32, 3>>{{0, 1, 2}}));
  // Grid (2, 0) lies between local X -3 and -2.
  EXPECT_EQ(mesh->vertices, (std::vector<glm::vec2>{{-2, 0}, {-3, 0}, {-2, 1}}));
}

// A slab filling the lower half of its tile holds a body half a unit lower than a full tile would.
TEST(TileMapPhysics2D, ABodyRestsOnACustomSlab) {
  Graph graph = make_graph();
  tilemap::TileSet tile_set = tilemap::testing::rectangle_tile_set();
  tilemap::TileData slab;
  slab.colliders[kWallsLayer] =
      tilemap::TileCollider::custom(tilemap::CustomTileColliderResource::new_embedded(
          *tilemap::CustomTileCollider::parse("(0, 0) (1, 0) (1, 0.5) (0, 0.5) [0, 1, 2] [0, 2, 3]")));
  std::get<tilemap::TileSetPageSource::Atlas>(tile_set.pages.at({0, 0}).source.value)
      .value.tiles.insert({1, -1}, slab);
  std::vector<glm::ivec2> floor;
  for (i32 x = -3; x < 3; ++x) floor.push_back({x, -1});
  const auto set = tilemap::TileSetResource::new_embedded(std::move(tile_set));
  const Handle<Node> map = graph.add_node(Node(tilemap::testing::tile_map_with(set, floor, {0, 0, 1, -1})));
  const Handle<Node> ground = add_body(graph, "Ground", {0, 0, 0}, RigidBodyType::Static);
  add_collider(graph, "Slabs", ground, ColliderShape::tile_map(map, ImmutableString("Walls")));
  const Handle<Node> box = add_body(graph, "Box", {0.3f, 3.0f, 0.0f});
  add_collider(graph, "BoxShape", box, ColliderShape::cuboid(glm::vec2(0.25f)));
  (void)logged_during([&] { step(graph, 240); });
  const RigidBody& body = node_as<RigidBody>(graph, box);
  EXPECT_NEAR(body.base.local_transform().position().get().y, -0.25f, 0.05f)
      << "on the slabs' top at y = -0.5";
  EXPECT_NEAR(body.lin_vel().y, 0.0f, 0.05f);
}

}  // namespace
}  // namespace torvu::dim2::tile_map_physics_test
