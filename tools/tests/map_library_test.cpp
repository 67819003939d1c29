// The shipped maps: each one imports through the game's own model loading without a complaint,
// keeps the map rules, and holds the geometry that the end-to-end scenarios assume of it. The
// geometry is probed with rays of the engine's physics against trimesh colliders built from the
// imported collision meshes, as the game's map loader builds them.
#include "varlen-tools/map_library.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "support/import_helper.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/shape_sources.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_rules.hpp"

namespace varlen::tools {
namespace {

using namespace torvu;
constexpr f32 kPi = std::numbers::pi_v<f32>;

// The facing vector of a yaw (0 faces +Z).
glm::vec3 facing(f32 yaw) { return {std::sin(yaw), 0.0f, std::cos(yaw)}; }

class ShippedMapTest : public ::testing::Test {
 protected:
  // Writes, imports and prepares one shipped map: every collision mesh (by the loader's name
  // rules) gets a trimesh collider of its name on one static body.
  void load(std::string_view folder) {
    const ShippedMap* shipped = find_shipped_map(folder);
    ASSERT_NE(shipped, nullptr) << folder;
    auto map = parse_map_description(shipped->text);
    ASSERT_TRUE(map) << map.error().to_string();
    map_ = std::move(*map);
    const std::filesystem::path path = std::filesystem::path("data/maps") / folder / map_.file_name();
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(write_map_glb_file(map_, path));
    imported_ = test_support::import_model(folder_, path);
    ASSERT_EQ(imported_->error, "");
    EXPECT_EQ(imported_->complaints, std::vector<std::string>{});
    Graph& graph = imported_->scene.graph;
    const Handle<Node> body =
        RigidBodyBuilder(BaseBuilder().with_name("MapCollision")).with_body_type(RigidBodyType::Static).build(graph);
    for (Handle<Node> h : test_support::subtree(graph, imported_->root)) {
      if (graph.try_get_as<Mesh>(h) == nullptr) continue;
      const MeshRole role = mesh_role(graph[h].name());
      if (role != MeshRole::Collision && role != MeshRole::InvisibleCollision && role != MeshRole::Glass) continue;
      const std::string name(graph[h].name());
      const Handle<Node> collider = ColliderBuilder(BaseBuilder().with_name(name))
                                        .with_shape(ColliderShape::trimesh({GeometrySource{h}}))
                                        .build(graph);
      ASSERT_TRUE(graph.link_nodes(collider, body));
    }
    graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  }

  const MapShape& shape(std::string_view name) const {
    for (const MapShape& s : map_.shapes)
      if (s.name == name) return s;
    ADD_FAILURE() << "no shape " << name;
    return map_.shapes.front();
  }

  struct Hit {
    std::string collider;
    f32 distance = 0.0f;
  };
  // The nearest collider along the ray, or none.
  std::optional<Hit> cast(glm::vec3 origin, glm::vec3 direction, f32 length = 500.0f) {
    RayCastOptions options;
    options.ray_origin = origin;
    options.ray_direction = glm::normalize(direction) * length;
    options.max_len = length;
    options.sort_results = true;
    std::vector<Intersection> hits;
    imported_->scene.graph.physics.cast_ray(options, hits);
    if (hits.empty()) return std::nullopt;
    return Hit{std::string(imported_->scene.graph[hits.front().collider].name()), hits.front().toi};
  }
  void expect_hit(glm::vec3 origin, glm::vec3 direction, std::string_view collider, f32 distance, f32 tolerance) {
    const auto hit = cast(origin, direction);
    ASSERT_TRUE(hit) << "nothing hit toward " << collider;
    EXPECT_EQ(hit->collider, collider);
    EXPECT_NEAR(hit->distance, distance, tolerance) << collider;
  }
  // The floor height under (x, z), cast from `from_y` down.
  f32 floor_at(f32 x, f32 z, f32 from_y = 20.0f) {
    const auto hit = cast({x, from_y, z}, {0, -1, 0});
    EXPECT_TRUE(hit) << "no floor under " << x << " " << z;
    return hit ? from_y - hit->distance : -1e9f;
  }
  bool inside(std::string_view box, glm::vec3 p) const {
    const MapShape& s = shape(box);
    const glm::vec3 h = s.kind == ShapeKind::Volume ? s.size * 0.5f : s.size * 0.5f;
    return glm::all(glm::lessThanEqual(glm::abs(p - s.position), h));
  }

  test_support::ScratchDataFolder folder_;
  MapDescription map_;
  std::unique_ptr<test_support::Imported> imported_;
};

TEST(ShippedMaps, EachFolderHoldsTheMapOfItsName) {
  const std::vector<std::string_view> expected = {
      "_tests/color_box_room",  "_tests/example_map",   "_tests/nav_gauntlet",      "_tests/stairs_climb",
      "_tests/test_bomb_walk",  "_tests/test_collision", "_tests/test_deterministic", "_tests/test_flyby",
      "_tests/test_netcode",    "_tests/test_render",    "_tests/test_reverb",        "_tests/test_step_0375",
      "yard"};
  std::vector<std::string_view> folders;
  for (const ShippedMap& m : shipped_maps()) {
    folders.push_back(m.folder);
    auto map = parse_map_description(m.text);
    ASSERT_TRUE(map) << m.folder << ": " << map.error().to_string();
    EXPECT_EQ(map->name, std::filesystem::path(m.folder).filename().string());
  }
  EXPECT_EQ(folders, expected);
  EXPECT_EQ(find_shipped_map("nowhere"), nullptr);
}

// The file names the scenarios load: baked maps are map_baked.glb, the others map.glb.
TEST(ShippedMaps, BakedFlagsGiveTheFileNamesTheScenariosLoad) {
  const std::pair<std::string_view, std::string_view> files[] = {
      {"_tests/test_deterministic", "map_baked.glb"}, {"_tests/test_netcode", "map.glb"},
      {"_tests/test_render", "map_baked.glb"},        {"_tests/test_reverb", "map.glb"},
      {"_tests/example_map", "map_baked.glb"},        {"_tests/test_step_0375", "map.glb"},
      {"_tests/stairs_climb", "map_baked.glb"},       {"_tests/nav_gauntlet", "map_baked.glb"},
      {"_tests/color_box_room", "map.glb"},           {"yard", "map_baked.glb"},
  };
  for (const auto& [folder, file] : files) {
    auto map = parse_map_description(find_shipped_map(folder)->text);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->file_name(), file) << folder;
  }
}

TEST_F(ShippedMapTest, DeterministicMapHoldsTheScenarioGeometry) {
  load("_tests/test_deterministic");
  if (HasFatalFailure()) return;
  // The spawns, first in file order.
  const MapShape& red = shape("spawn_red_0");
  const MapShape& blue = shape("spawn_blue_0");
  EXPECT_EQ(red.position, glm::vec3(-20, 0, -15));
  EXPECT_NEAR(spawn_yaw(red), kPi / 2, 1e-5f);
  EXPECT_NEAR(spawn_yaw(blue), -kPi / 2, 1e-5f);
  EXPECT_EQ(blue.position.z, -15.0f);
  EXPECT_EQ(shape("spawn_red_1").position, glm::vec3(-22, 0, -15));
  const glm::vec3 eye = red.position + glm::vec3(0, 1.7f, 0);
  EXPECT_NEAR(floor_at(-20, -15), 0.0f, 1e-3f);
  EXPECT_NEAR(floor_at(37, -15), 0.65f, 1e-3f);

  // The line between the spawns is open at head height; low down the blue platform's riser
  // (too high to step) stands 49.6 m ahead of the red spawn.
  expect_hit(eye, {1, 0, 0}, "material_concrete_wall_east", 72.0f, 0.01f);
  expect_hit({-20, 0.3f, -15}, {1, 0, 0}, "material_concrete_blue_platform", 49.6f, 0.01f);
  EXPECT_GT(0.65f, 0.52f);
  // The planter's spots after its walk lie in the blue zone.
  EXPECT_TRUE(inside("bomb_zone_blue_A", {29.2f, 0.5f, -15.0f}));
  EXPECT_TRUE(inside("bomb_zone_blue_A", {29.2f, 0.5f, -16.6f}));

  // Wallbang: turned 0.886 rad left, the shooter's line meets the panel first, near (0, -40),
  // and nothing else before the corner where the diagonal walker stops.
  const glm::vec3 aim = facing(kPi / 2 + 0.886f);
  const auto panel = cast(eye, aim);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->collider, "material_wood_panel_wallbang_100");
  const glm::vec3 through = eye + aim * panel->distance;
  EXPECT_NEAR(through.x, 0.0f, 0.5f);
  EXPECT_NEAR(through.z, -40.0f, 0.1f);
  EXPECT_EQ(wallbang_softness("material_wood_panel_wallbang_100").value, std::optional<u16>(100));
  const glm::vec3 corner{5.6f, 1.0f, -46.4f};
  const auto beyond = cast(through + aim * 0.2f, aim);
  ASSERT_TRUE(beyond);
  EXPECT_GT(glm::distance(eye, through + aim * (0.2f + beyond->distance)), glm::distance(eye, corner));
  // The corner itself: the walker (radius 0.4) stops with walls 0.4 m to its -X and -Z.
  expect_hit(corner, {-1, 0, 0}, "material_concrete_bay_stub", 0.4f, 0.01f);
  expect_hit(corner, {0, 0, -1}, "material_concrete_bay_back", 0.4f, 0.01f);
  // ...and it lies on the shooter's line, on the walker's diagonal from the blue spawn.
  const glm::vec3 to_corner = glm::vec3(corner.x, eye.y, corner.z) - eye;
  EXPECT_LT(glm::length(to_corner - aim * glm::dot(to_corner, aim)), 0.1f);
  EXPECT_NEAR((blue.position.x - corner.x) - (blue.position.z - corner.z), 0.0f, 0.1f);

  // Low ceiling: a quarter turn left and 3 s of walking end under 2.2 m of headroom.
  expect_hit({-20, 0.1f, -32.5f}, {0, 1, 0}, "material_concrete_low_roof", 2.1f, 0.01f);
  // The free-standing inside corner reached walking backward and right.
  expect_hit({-34.6f, 1, -0.4f}, {-1, 0, 0}, "material_concrete_corner_west", 0.4f, 0.01f);
  expect_hit({-34.6f, 1, -0.4f}, {0, 0, 1}, "material_concrete_corner_north", 0.4f, 0.01f);
  // The ramp starts 5.3 m behind the spawn and climbs 4 m to the west wall.
  EXPECT_NEAR(floor_at(-25.3f, -15), 0.06f, 0.02f);
  EXPECT_NEAR(floor_at(-45.0f, -15), 3.81f, 0.02f);
  EXPECT_NEAR(floor_at(-49.0f, -15), 4.0f, 0.01f);

  // The material panels: at each bearing of the surface-impact scenario, its tag's panel.
  for (usize k = 0; k < std::size(kSurfaceTags); ++k) {
    const f32 yaw = -kPi / 2 - std::atan(1.0f / (9.0f - 0.5f * static_cast<f32>(k)));
    const auto hit = cast(eye, facing(yaw));
    ASSERT_TRUE(hit) << k;
    EXPECT_EQ(hit->collider, fmt::format("material_{}_panel", kSurfaceTags[k]));
    EXPECT_EQ(surface_tag(hit->collider), std::optional<std::string_view>(kSurfaceTags[k]));
  }

  // North of z = 20 the floor ends: the fall-damage route lands on the terrace 10 m down, the
  // fall-death route (straight north from the spawn) falls into the void.
  EXPECT_NEAR(floor_at(5.9f, 25.0f), -10.0f, 1e-3f);
  EXPECT_FALSE(cast({-20, 5, 25}, {0, -1, 0}, 60.0f));
  EXPECT_TRUE(inside("kill_zone_void", {-20, -40, 25}));
  // The wall-death route leaves the floor at x = 40 into the pit, whose far end kills.
  EXPECT_NEAR(floor_at(47, -39.6f), -12.0f, 1e-3f);
  EXPECT_TRUE(inside("kill_zone_pit", {56, -11, -46}));

  // The ambient zones lie on the blend scenario's path along z = -30.
  EXPECT_TRUE(inside("ambience_-16_soft_forest_birds", {-20, 1, -30}));
  EXPECT_TRUE(inside("ambience_-18_medium_indoor_room", {-6, 1, -30}));
  EXPECT_TRUE(inside("ambience_-14_soft_fire_fireplace", {4, 1, -30}));
  EXPECT_TRUE(inside("ambience_-24_default_outdoor_wind", red.position + glm::vec3(0, 1, 0)));
}

TEST_F(ShippedMapTest, NetcodeMapFacesItsSpawnsWithWallsAround) {
  load("_tests/test_netcode");
  if (HasFatalFailure()) return;
  const MapShape& red = shape("spawn_red_0");
  const MapShape& blue = shape("spawn_blue_0");
  EXPECT_NEAR(spawn_yaw(red), kPi / 2, 1e-5f);
  EXPECT_NEAR(spawn_yaw(blue), -kPi / 2, 1e-5f);
  EXPECT_EQ(glm::distance(red.position, blue.position), 8.0f);
  // The rear red spawn stands 2 m behind the first.
  EXPECT_EQ(shape("spawn_red_1").position - red.position, glm::vec3(-2, 0, 0));
  expect_hit(blue.position + glm::vec3(0, 1, 0), {1, 0, 0}, "material_concrete_wall_east", 10.0f, 0.01f);
  expect_hit(red.position + glm::vec3(0, 1, 0), {0, 0, -1}, "material_concrete_wall_south", 10.0f, 0.01f);
  expect_hit(shape("spawn_red_1").position + glm::vec3(0, 1, 0), {-1, 0, 0}, "material_concrete_wall_west", 4.0f,
             0.01f);
  expect_hit(red.position + glm::vec3(0, 1.7f, 0), {1, 0, 0}, "material_concrete_wall_east", 18.0f, 0.01f);
}

TEST_F(ShippedMapTest, StepMapHasOneStepOf375MillimetresAhead) {
  load("_tests/test_step_0375");
  if (HasFatalFailure()) return;
  const MapShape& spawn = shape("spawn_red_0");
  EXPECT_NEAR(spawn_yaw(spawn), kPi / 2, 1e-5f);
  EXPECT_NEAR(floor_at(3, 0, 2), 0.375f, 1e-3f);
  expect_hit(spawn.position + glm::vec3(0, 0.2f, 0), {1, 0, 0}, "material_concrete_step", 10.0f, 0.01f);
  expect_hit(spawn.position + glm::vec3(0, 1.0f, 0), {1, 0, 0}, "material_concrete_wall_east", 15.0f, 0.01f);
}

TEST_F(ShippedMapTest, StairsMapHasSixNarrowStepsAhead) {
  load("_tests/stairs_climb");
  if (HasFatalFailure()) return;
  EXPECT_NEAR(spawn_yaw(shape("spawn_red_0")), kPi / 2, 1e-5f);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(floor_at(0.15f + 0.3f * k, 0, 3), 0.2f * (k + 1), 1e-3f) << k;
  EXPECT_NEAR(floor_at(8, 0, 3), 1.2f, 1e-3f);
  EXPECT_NEAR(floor_at(-12, 0, 3), 0.0f, 1e-3f);
  expect_hit({-6, 1.5f, 0}, {1, 0, 0}, "material_concrete_wall_east", 20.0f, 0.01f);
  expect_hit({-6, 0.5f, 0}, {-1, 0, 0}, "material_concrete_wall_west", 24.0f, 0.01f);
}

TEST_F(ShippedMapTest, NavGauntletGatesStandOnItsRoute) {
  load("_tests/nav_gauntlet");
  if (HasFatalFailure()) return;
  struct Gate {
    glm::vec3 pos;
  };
  for (const Gate& g : {Gate{{8.0f, 0.0f, 0.4f}}, Gate{{18.0f, 1.26f, 0.4f}}, Gate{{22.5f, 2.2f, 0.0f}}})
    EXPECT_NEAR(floor_at(g.pos.x, g.pos.z, g.pos.y + 1.0f), g.pos.y, 0.01f) << g.pos.x;
  // The doorway is open at the gate; beside it the wall stands.
  const auto through = cast({6, 1, 0.4f}, {1, 0, 0});
  ASSERT_TRUE(through);
  EXPECT_GT(through->distance, 4.0f);
  expect_hit({6, 1, 2.5f}, {1, 0, 0}, "material_concrete_door_wall_n", 1.85f, 0.01f);
  EXPECT_TRUE(inside("bomb_zone_blue_A", {22.5f, 2.5f, 0.0f}));
}

TEST_F(ShippedMapTest, RenderMapPlacesCubeLightAndShadowForTheLightingWalks) {
  load("_tests/test_render");
  if (HasFatalFailure()) return;
  const MapShape& spawn = shape("spawn_red_0");
  EXPECT_NEAR(spawn_yaw(spawn), kPi / 2, 1e-5f);
  const MapShape& red_light = shape("test_red");
  ASSERT_TRUE(red_light.light);
  EXPECT_EQ(red_light.light->type, LightType::Point);
  EXPECT_NEAR(glm::distance(glm::vec2(red_light.position.x, red_light.position.z),
                            glm::vec2(spawn.position.x, spawn.position.z)),
              9.6f, 0.1f);
  // 2.41 rad left and 307 ticks of walking (9.6 m) end under the light.
  const glm::vec3 under = spawn.position + facing(kPi / 2 + 2.41f) * 9.6f;
  EXPECT_LT(glm::distance(glm::vec2(under.x, under.z), glm::vec2(red_light.position.x, red_light.position.z)), 0.2f);
  // 268 ticks east: big_cube blocks the line to the light.
  const glm::vec3 east = spawn.position + glm::vec3(8.4f, 1.7f, 0);
  const auto blocked = cast(east, red_light.position - east);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(blocked->collider, "material_concrete_big_cube");
  // 2.30 rad left and 10.2 m: the cube shadows the point from the sun.
  const MapShape& sun = shape("sun");
  const glm::vec3 to_sun = -(sun.rotation() * glm::vec3(0, 0, -1));
  const glm::vec3 shaded = spawn.position + facing(kPi / 2 + 2.30f) * 10.2f + glm::vec3(0, 1.4f, 0);
  const auto shadow = cast(shaded, to_sun);
  ASSERT_TRUE(shadow);
  EXPECT_EQ(shadow->collider, "material_concrete_big_cube");
  // The spawn itself stands in the sun.
  EXPECT_FALSE(cast(spawn.position + glm::vec3(0, 1.4f, 0), to_sun));
  // The thin shelf, 5 cm thick.
  EXPECT_EQ(shape("material_wood_thin_shelf").size.y, 0.05f);
}

TEST_F(ShippedMapTest, ReverbMapRoomsOpenIntoEachOtherAlongTheWalk) {
  load("_tests/test_reverb");
  if (HasFatalFailure()) return;
  // One ray through every doorway to the fence at the far end of the outdoor area.
  expect_hit({0, 1.0f, 0}, {1, 0, 0}, "material_wood_fence_e", 89.8f, 0.01f);
  struct Room {
    f32 x;
    f32 half_width;
    f32 height;
  };
  for (const Room& r : {Room{0, 2, 3}, Room{7.8f, 4, 4}, Room{18, 7, 6}, Room{36.6f, 13, 12}}) {
    const auto side = cast({r.x, 1.5f, 0}, {0, 0, 1});
    ASSERT_TRUE(side);
    EXPECT_NEAR(side->distance, r.half_width - 0.25f, 0.01f) << r.x;
    const auto roof = cast({r.x, 1.5f, 0}, {0, 1, 0});
    ASSERT_TRUE(roof);
    EXPECT_NEAR(roof->distance, r.height - 1.5f, 0.01f) << r.x;
  }
  EXPECT_FALSE(cast({63.6f, 1.5f, 0}, {0, 1, 0}));
  EXPECT_TRUE(inside("area_Large_Room", shape("spawn_blue_0").position + glm::vec3(0, 1, 0)));
  EXPECT_TRUE(inside("area_Tiny_Room", shape("spawn_red_0").position + glm::vec3(0, 1, 0)));
}

TEST_F(ShippedMapTest, ColorBoxRoomIsClosedOnEverySide) {
  load("_tests/color_box_room");
  if (HasFatalFailure()) return;
  const glm::vec3 centre{0, 2.5f, 0};
  for (const glm::vec3& d : {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, -1, 0),
                             glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)})
    EXPECT_TRUE(cast(centre, d, 20.0f)) << d.x << " " << d.y << " " << d.z;
  EXPECT_NEAR(spawn_yaw(shape("spawn_red_0")), kPi / 2, 1e-5f);
}

TEST_F(ShippedMapTest, ExampleMapCallsOutTheRedSpawn) {
  load("_tests/example_map");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(inside("area_Red_Spawn", shape("spawn_red_1").position + glm::vec3(0, 0.5f, 0)));
}

TEST_F(ShippedMapTest, DefaultMapHasTwoSitesAndEverySoftness) {
  load("yard");
  if (HasFatalFailure()) return;
  usize red = 0, blue = 0;
  std::vector<u16> softness;
  for (const MapShape& s : map_.shapes) {
    red += is_spawn_name(s.name) && s.name.find("red") != std::string::npos;
    blue += is_spawn_name(s.name) && s.name.find("blue") != std::string::npos;
    if (const auto v = wallbang_softness(s.name).value) softness.push_back(*v);
  }
  EXPECT_EQ(red, 5u);
  EXPECT_EQ(blue, 5u);
  std::sort(softness.begin(), softness.end());
  softness.erase(std::unique(softness.begin(), softness.end()), softness.end());
  EXPECT_EQ(softness, (std::vector<u16>{15, 30, 50, 75, 100, 200, 400}));
  EXPECT_EQ(mesh_role(shape("bomb_zone_blue_A").name), MeshRole::BombZoneBlue);
  EXPECT_EQ(mesh_role(shape("bomb_zone_red_B").name), MeshRole::BombZoneRed);
  // Six steps of 0.25 m up to the B balcony.
  EXPECT_NEAR(floor_at(-25, -24, 5), 1.5f, 1e-3f);
  EXPECT_NEAR(floor_at(-20.075f, -24, 5), 0.25f, 1e-3f);
}

}  // namespace
}  // namespace varlen::tools
