#include "game/scene_util.hpp"

#include <gtest/gtest.h>

#include "game/scene_loader.hpp"
#include "game/weapon/weapon_type.hpp"
#include "support/map_fixture.hpp"

namespace varlen::game::scene_util_test {

// Boards across the x axis; boards of one material and softness share one collider, which a ray
// meets once, so the two boards in line differ in material.
constexpr std::string_view kRange = R"(
map range
box material_concrete_floor         size 60 1 60     at 0 -0.5 0
box material_wood_a_wallbang_100    size 0.1 3 3     at 2 1.5 0
box material_metal_b_wallbang_100   size 0.1 3 3     at 3 1.5 0
box material_cardboard_wallbang_400 size 0.1 3 3     at 2 1.5 8
box material_wood_thin_wallbang_1   size 0.1 3 3     at 2 1.5 16
box material_concrete_stop          size 1 3 3       at 6 1.5 0
box bomb_zone_red_A                 size 4 3 4       at -10 1.5 -10
)";

class SceneQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    auto loaded = map_.load(kRange);
    ASSERT_TRUE(loaded) << loaded.error().message;
    handles_ = std::move(*loaded);
  }
  const torvu::Graph& graph() const { return map_.scene.graph; }
  std::string collider_name(NodeHandle collider) const {
    return std::string(graph()[graph()[collider].parent()].name());
  }

  testing::MapFixture map_;
  LoadedMapHandles handles_;
};

TEST_F(SceneQueries, FirstHitsAndZeroRays) {
  auto floor = raycast_scene_and_get_hit_details(graph(), {0, 5, -5}, {0, -2, 0}, 100);
  ASSERT_TRUE(floor);
  EXPECT_NEAR(floor->distance, 5.0f, 1e-3f);
  EXPECT_NEAR(floor->normal.y, 1.0f, 1e-3f);
  EXPECT_FALSE(raycast_scene_and_get_hit_details(graph(), {0, 5, -5}, {0, 0.001f, 0}, 100));
  EXPECT_FALSE(raycast_scene_and_get_hit_details(graph(), {0, 5, -5}, {0, -1, 0}, 4.0f));
  // Sensors are passed through: the bomb zone is not a hit.
  auto through = raycast_scene_and_get_hit_details(graph(), {-10, 10, -10}, {0, -1, 0}, 100);
  ASSERT_TRUE(through);
  EXPECT_EQ(collider_name(through->collider), "MapCollision_concrete");
  const WallbangResult none =
      raycast_scene_walk_wallbangs(graph(), {0, 1, 0}, {0, 0, 0}, handles_.collider_softness, 50, 1);
  EXPECT_TRUE(none.entries.empty());
  EXPECT_FALSE(none.blocking);
  EXPECT_EQ(none.remaining_factor, 1.0f);
}

TEST_F(SceneQueries, BulletsKeepTheirShareThroughSoftSurfaces) {
  const SoftnessTable& soft = handles_.collider_softness;
  struct Case {
    std::string_view what;
    f32 z;
    WeaponType weapon;
    usize entries;
    f32 remaining;
    std::string_view stopped_by;
  };
  const Case cases[] = {
      {"rifle through two boards", 0, WeaponType::Rifle, 2, 0.55f * 0.55f, "MapCollision_concrete"},
      {"sniper keeps everything", 0, WeaponType::Sniper, 2, 1.0f, "MapCollision_concrete"},
      {"cardboard clamps at one", 8, WeaponType::Rifle, 1, 1.0f, ""},
      {"a pistol dies in a wallbang_1 board", 16, WeaponType::Pistol, 1, 0.0025f, "Wallbang_wood_1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WallbangResult r = raycast_scene_walk_wallbangs(graph(), {0, 1.5f, c.z}, {1, 0, 0}, soft, 50,
                                                          penetration_factor(c.weapon));
    EXPECT_EQ(r.entries.size(), c.entries);
    EXPECT_NEAR(r.remaining_factor, c.remaining, 1e-6f);
    if (c.stopped_by.empty()) {
      EXPECT_FALSE(r.blocking);
    } else {
      ASSERT_TRUE(r.blocking);
      EXPECT_EQ(collider_name(r.blocking->collider), c.stopped_by);
    }
    for (usize i = 1; i < r.entries.size(); ++i) EXPECT_GE(r.entries[i].distance, r.entries[i - 1].distance);
  }
  // Without a softness table every surface stops the bullet.
  const WallbangResult hard = raycast_scene_walk_wallbangs(graph(), {0, 1.5f, 0}, {1, 0, 0}, {}, 50, 1.0f);
  EXPECT_TRUE(hard.entries.empty());
  ASSERT_TRUE(hard.blocking);
  EXPECT_NEAR(hard.blocking->distance, 1.95f, 1e-3f);
}

TEST(SceneQueriesLimit, TheEighthSurfaceStopsTheBullet) {
  testing::MapFixture map;
  std::string text = "map boards\n";
  for (int i = 0; i < 9; ++i)
    text += "box material_wood_wallbang_" + std::to_string(100 + i) + " size 0.1 3 3 at " +
            std::to_string(2 + 2 * i) + " 1.5 0\n";
  auto loaded = map.load(text);
  ASSERT_TRUE(loaded);
  const WallbangResult r = raycast_scene_walk_wallbangs(map.scene.graph, {0, 1.5f, 0}, {1, 0, 0},
                                                        loaded->collider_softness, 100, 1.0f);
  EXPECT_EQ(r.entries.size(), 8u);
  ASSERT_TRUE(r.blocking);
  EXPECT_EQ(r.blocking->collider, r.entries.back().collider);
  EXPECT_NEAR(r.blocking->distance, r.entries.back().distance, 1e-6f);
}

TEST_F(SceneQueries, CollidersAndZones) {
  const NodeHandle zone = handles_.bomb_zone_red_collider;
  EXPECT_TRUE(raycast_scene_hits_collider(graph(), {-10, 10, -10}, {0, -1, 0}, zone, 20));
  EXPECT_FALSE(raycast_scene_hits_collider(graph(), {0, 10, 0}, {0, -1, 0}, zone, 20));
  EXPECT_FALSE(raycast_scene_hits_collider(graph(), {-10, 10, -10}, {0, 0, 0}, zone, 20));
  EXPECT_TRUE(check_if_position_on_zone_collider(graph(), {-10, 0, -10}, zone));
  EXPECT_FALSE(check_if_position_on_zone_collider(graph(), {0, 0, 0}, zone));
  EXPECT_FALSE(check_if_position_on_zone_collider(graph(), {-10, 0, -10},
                                                  NodeHandle(zone.index(), zone.generation() + 1)));
}

TEST(MolotovTiles, OpenGroundWallsAndLedges) {
  testing::MapFixture map;
  auto loaded = map.load(R"(
map fire
box material_concrete_floor size 80 1 80 at 0 -0.5 0
box material_concrete_wall  size 1 3 20  at 20.6 1.5 0
box material_concrete_block size 20 0.5 20 at -30 5 -30
box material_concrete_far   size 20 1 20 at -60 -5 60
)");
  ASSERT_TRUE(loaded);
  const torvu::Graph& graph = map.scene.graph;
  const auto open = compute_molotov_fire_tiles(graph, {0, 0, 0});
  EXPECT_EQ(open.size(), 19u);
  EXPECT_EQ(open[0], glm::vec3(0, 0, 0));
  EXPECT_NEAR(open[1].x, 1.3f, 1e-5f);  // the first ring starts at +x
  for (const glm::vec3& t : open) EXPECT_NEAR(t.y, 0.0f, 1e-3f);
  // Against a wall at x = 20.1: fire does not pass through it.
  const auto walled = compute_molotov_fire_tiles(graph, {19.0f, 0, 0});
  for (const glm::vec3& t : walled) EXPECT_LT(t.x, 20.1f);
  EXPECT_LT(walled.size(), 19u);
  EXPECT_LE(walled.size(), kMaxMolotovTiles);
  // On top of a block 5.25 m above the floor: only the block gets fire.
  const auto ledge = compute_molotov_fire_tiles(graph, {-21.0f, 5.25f, -30.0f});
  for (const glm::vec3& t : ledge) EXPECT_NEAR(t.y, 5.25f, 1e-3f);
  EXPECT_LT(ledge.size(), 19u);
  // Nothing within 3 m below: no tile at all.
  EXPECT_TRUE(compute_molotov_fire_tiles(graph, {-60.0f, 0.0f, 60.0f}).empty());
}

}  // namespace varlen::game::scene_util_test
