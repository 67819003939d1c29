// The 2D physics over a real tile map: a body dropped on rectangle tiles or on custom slab tiles
// comes to rest on their top edge, and custom-collider tiles reach the world as their own
// triangles.
#include <gtest/gtest.h>

#include "dim2_test_support.hpp"
#include "scene/tilemap/tilemap_test_support.hpp"

namespace torvu::dim2::tile_map_physics_test {
namespace {

using namespace testing;
using tilemap::testing::kWallsLayer;

constexpr tilemap::TileDefinitionHandle kCustomTile{0, 0, 1, -1};

// The rectangle tile set with `kCustomTile` holding the custom collider of `shape` in "Walls".
tilemap::TileSetResource set_with_custom(std::string_view shape) {
  tilemap::TileSet tile_set = tilemap::testing::rectangle_tile_set();
  tilemap::TileData custom;
  custom.colliders[kWallsLayer] = tilemap::TileCollider::custom(
      tilemap::CustomTileColliderResource::new_embedded(*tilemap::CustomTileCollider::parse(shape)));
  std::get<tilemap::TileSetPageSource::Atlas>(tile_set.pages.at({0, 0}).source.value)
      .value.tiles.insert(glm::ivec2(kCustomTile.tile), custom);
  return tilemap::TileSetResource::new_embedded(std::move(tile_set));
}

// A static body whose collider is the map's "Walls" layer.
Handle<Node> add_walls(Graph& graph, tilemap::TileMap map) {
  const Handle<Node> tiles = graph.add_node(Node(std::move(map)));
  const Handle<Node> ground = add_body(graph, "Ground", {0, 0, 0}, RigidBodyType::Static);
  return add_collider(graph, "Walls", ground, ColliderShape::tile_map(tiles, ImmutableString("Walls")));
}

TEST(TileMapPhysics2D, ABodyComesToRestOnTheTopOfItsTiles) {
  struct Case {
    const char* what;
    tilemap::TileDefinitionHandle tile;
    f32 rest_y;  // the box's centre, a quarter unit above the tiles' top edge
  };
  const Case cases[] = {
      {"rectangle tiles, top at y = 0", tilemap::testing::kWallTile, 0.25f},
      {"slabs filling the tiles' lower half, top at y = -0.5", kCustomTile, -0.25f},
  };
  for (const Case& c : cases) {
    Graph graph = make_graph();
    // A floor of tiles at grid y = -1 (world y from -1 to 0), x from -5 to 4.
    std::vector<glm::ivec2> floor;
    for (i32 x = -5; x < 5; ++x) floor.push_back({x, -1});
    const auto set = set_with_custom("(0, 0) (1, 0) (1, 0.5) (0, 0.5) [0, 1, 2] [0, 2, 3]");
    add_walls(graph, tilemap::testing::tile_map_with(set, floor, c.tile));
    const Handle<Node> box = add_body(graph, "Box", {0.3f, 3.0f, 0.0f});
    add_collider(graph, "BoxShape", box, ColliderShape::cuboid(glm::vec2(0.25f)));
    (void)logged_during([&] { step(graph, 240); });
    RigidBody& body = node_as<RigidBody>(graph, box);
    EXPECT_NEAR(body.base.local_transform().position().get().y, c.rest_y, 0.05f) << c.what;
    EXPECT_NEAR(body.lin_vel().y, 0.0f, 0.05f) << c.what;
  }
}

TEST(TileMapPhysics2D, CustomTilesBecomeTheirOwnTriangles) {
  Graph graph = make_graph();
  const Handle<Node> walls =
      add_walls(graph, tilemap::testing::tile_map_with(set_with_custom("(0, 0) (1, 0) (0, 1) [0, 1, 2]"),
                                                       {{2, 0}}, kCustomTile));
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

}  // namespace
}  // namespace torvu::dim2::tile_map_physics_test
