#include "game/scene_util.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "game/log.hpp"
#include "game/scene_loader.hpp"
#include "game/weapon/weapon_type.hpp"
#include "support/map_fixture.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/physics/cast_culling.hpp"
#include "torvu-impl/physics/native_shape.hpp"
#include "torvu-impl/physics/placement.hpp"
#include "varlen-tools/map_description.hpp"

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

// ---- The collision pass against measuring every triangle -----------------------------------------------

std::string describe(const PlayerState& s) {
  std::string text = fmt::format("feet ({}, {}, {}) velocity ({}, {}, {}) grounded {} contacts", s.position.x,
                                 s.position.y, s.position.z, s.velocity.x, s.velocity.y, s.velocity.z,
                                 s.is_grounded);
  for (const WorldVec& n : s.wall_contact_normals) text += fmt::format(" ({}, {})", n.x, n.z);
  return text;
}

// The pass with the shape casts measuring every candidate triangle, as they did before they left
// out the ones they cannot touch.
PlayerState resolve_measuring_everything(PlayerState s, const torvu::Graph& graph, bool was_grounded) {
  torvu::physics::set_shape_cast_culling(false);
  resolve_player_collision(s, graph, std::nullopt, was_grounded);
  torvu::physics::set_shape_cast_culling(true);
  return s;
}

// The body's sweeps stepping the distance to every triangle, without their closed form, for one
// test: what leaving triangles out changes is compared to the bit.
struct ClosedFormOff {
  ClosedFormOff() { torvu::physics::set_closed_form_cylinder_sweeps(false); }
  ~ClosedFormOff() { torvu::physics::set_closed_form_cylinder_sweeps(true); }
  ClosedFormOff(const ClosedFormOff&) = delete;
  ClosedFormOff& operator=(const ClosedFormOff&) = delete;
};

class CollisionPassOnTheYard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    map_ = new testing::MapFixture;
    ASSERT_TRUE(map_->load(tools::format_map_description(tools::default_map())));
  }
  static void TearDownTestSuite() {
    delete map_;
    map_ = nullptr;
  }
  const torvu::Graph& graph() const { return map_->scene.graph; }

  static testing::MapFixture* map_;
};
testing::MapFixture* CollisionPassOnTheYard::map_ = nullptr;

// Over the whole yard, at heights from the ground to the platforms, running, standing, falling and
// rising, standing and crouched: the same result to the bit.
TEST_F(CollisionPassOnTheYard, EndsWhereMeasuringEveryTriangleEnds) {
  const ClosedFormOff stepped_only;
  constexpr f32 kHeights[] = {0.0f, 0.3f, 1.4f, 2.6f};
  u32 k = 0, differing = 0, touching = 0;
  for (f32 x = -40.5f; x <= 40.5f; x += 1.35f)
    for (f32 z = -32.5f; z <= 32.5f; z += 1.35f, ++k) {
      PlayerState start;
      start.position = WorldPos(x, kHeights[k % 4], z);
      const f32 angle = 0.7f * static_cast<f32>(k);
      const f32 speed = k % 5 == 0 ? 0.0f : 6.0f;
      const f32 rise = k % 3 == 0 ? -4.0f : k % 7 == 0 ? 3.0f : 0.0f;
      start.velocity = WorldVec(speed * std::cos(angle), rise, speed * std::sin(angle));
      start.crouch_progress = k % 6 == 0 ? 1.0f : 0.0f;
      const bool was_grounded = k % 2 == 0;
      const PlayerState reference = resolve_measuring_everything(start, graph(), was_grounded);
      PlayerState quick = start;
      resolve_player_collision(quick, graph(), std::nullopt, was_grounded);
      touching += !reference.wall_contact_normals.empty();
      if (quick == reference) continue;
      if (++differing <= 3)
        ADD_FAILURE() << "from " << describe(start) << ":\n  " << describe(quick) << "\ninstead of\n  "
                      << describe(reference);
    }
  EXPECT_EQ(differing, 0u);
  // The grid reaches walls, not only open ground.
  EXPECT_GT(touching, 100u);
}

// Runs that slide along walls, climb the stairs and ramp and fall off ledges, each tick starting
// where the last ended: any difference would grow along the way.
TEST_F(CollisionPassOnTheYard, RunsTheSameWayAsMeasuringEveryTriangle) {
  const ClosedFormOff stepped_only;
  struct Run {
    glm::vec3 start;
    f32 heading;
  };
  const Run runs[] = {{{-7.0f, 0.0f, -5.5f}, 0.0f},    // along mid's west wall, then its doorway
                      {{-19.9f, 0.0f, -21.0f}, 3.1f},  // onto B's stairs
                      {{6.0f, 0.0f, 10.0f}, 1.57f},    // up the short A ramp
                      {{20.0f, 0.0f, 14.0f}, 0.8f}};   // among the crates of A
  for (const Run& run : runs) {
    PlayerState quick, reference;
    quick.position = reference.position = WorldPos(run.start.x, run.start.y, run.start.z);
    for (u32 tick = 0; tick < 1500; ++tick) {
      // Turning slowly, with a hop now and then.
      const f32 heading = run.heading + 0.002f * static_cast<f32>(tick);
      const auto advance = [&](PlayerState& s) {
        const bool was_grounded = s.is_grounded;
        s.velocity.x = 6.0f * std::sin(heading);
        s.velocity.z = 6.0f * std::cos(heading);
        s.velocity.y = s.is_grounded ? (tick % 300 == 150 ? 4.0f : 0.0f) : s.velocity.y - 20.0f / 192.0f;
        s.position = WorldPos(s.position.x + s.velocity.x / 192.0f, s.position.y + s.velocity.y / 192.0f,
                              s.position.z + s.velocity.z / 192.0f);
        return was_grounded;
      };
      const bool was_grounded = advance(quick);
      (void)advance(reference);
      reference = resolve_measuring_everything(reference, graph(), was_grounded);
      resolve_player_collision(quick, graph(), std::nullopt, was_grounded);
      ASSERT_TRUE(quick == reference) << "tick " << tick << " of the run from (" << run.start.x << ", "
                                  << run.start.z << "):\n  " << describe(quick) << "\ninstead of\n  "
                                  << describe(reference);
    }
  }
}

// A player crouching and standing beside a wall meets a new body height nearly every tick, so the
// shapes a thread keeps for the pass come and go: each tick must still end where it ends on a
// thread that has never run the pass.
TEST_F(CollisionPassOnTheYard, ManyBodyHeightsEndWhereAFreshThreadEnds) {
  constexpr u32 kTicks = 700;
  std::vector<PlayerState> starts(kTicks);
  for (u32 i = 0; i < kTicks; ++i) {
    PlayerState& s = starts[i];
    s.position = WorldPos(-39.53f + 0.001f * static_cast<f32>(i % 50), 0.0f, 0.1f * static_cast<f32>(i % 20));
    s.velocity = WorldVec(-6.0f, 0.0f, 1.0f);
    s.crouch_progress = static_cast<f32>(i) / static_cast<f32>(kTicks);
  }
  std::vector<PlayerState> fresh(kTicks);
  for (u32 i = 0; i < kTicks; ++i)
    std::thread([&, i] {
      fresh[i] = starts[i];
      resolve_player_collision(fresh[i], graph(), std::nullopt, true);
    }).join();
  u32 differing = 0, touching = 0;
  for (u32 i = 0; i < kTicks; ++i) {
    PlayerState s = starts[i];
    resolve_player_collision(s, graph(), std::nullopt, true);
    touching += !fresh[i].wall_contact_normals.empty();
    if (s == fresh[i]) continue;
    if (++differing <= 3)
      ADD_FAILURE() << "tick " << i << ": " << describe(s) << "\ninstead of\n  " << describe(fresh[i]);
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(touching, kTicks / 2) << "the player stands against the wall";
}

// The body's horizontal sweeps over the yard, from the ground to the platforms, standing and
// crouched, in the pass's sixteen directions: with the closed form, the hits of the distance
// steps, which stop within their tolerance short of the contact the closed form finds exactly;
// through a region prepared around them, the hits of their own.
TEST_F(CollisionPassOnTheYard, BodySweepsInClosedFormMeetWhatTheStepsMeet) {
  constexpr f32 kFeet[] = {0.0f, 0.3f, 1.4f, 2.6f};
  constexpr f32 kHalfHeights[] = {0.825f, 0.6f};
  torvu::ShapeCastFilter filter;
  filter.flags = torvu::query_filter_flags::kExcludeSensors;
  filter.groups = torvu::InteractionGroups{torvu::BitMask::all(), torvu::BitMask{kPlayerCollisionFilterMask}};
  const auto body_of = [](f32 half_height) { return *torvu::physics::NativeShape::cylinder(half_height, 0.4f); };
  const torvu::physics::SharedShape bodies[] = {body_of(kHalfHeights[0]), body_of(kHalfHeights[1])};
  u32 k = 0, hits = 0, differing = 0;
  torvu::ShapeCastRegion region;
  for (f32 x = -40.5f; x <= 40.5f; x += 2.7f)
    for (f32 z = -32.5f; z <= 32.5f; z += 2.7f, ++k) {
      const u32 shape = k % 3 == 0 ? 1 : 0;
      const glm::vec3 centre{x, kFeet[k % 4] + 0.15f + kHalfHeights[shape], z};
      const glm::vec3 reach{2.95f, kHalfHeights[shape] + 0.1f, 2.95f};
      graph().physics.prepare_shape_casts(graph(), centre - reach, centre + reach, filter, region);
      for (u32 i = 0; i < 16; ++i) {
        const f32 angle = 0.3927f * static_cast<f32>(i) + 0.05f * static_cast<f32>(k % 7);
        const glm::vec3 d{std::cos(angle), 0.0f, std::sin(angle)};
        const torvu::Isometry pose{centre, glm::quat(1, 0, 0, 0)};
        const auto closed = graph().physics.cast_shape(graph(), *bodies[shape], pose, d, 2.5f, true, filter);
        // The pass casts through a region of the candidates around the player: to the bit the same.
        EXPECT_TRUE(graph().physics.cast_shape(region, *bodies[shape], pose, d, 2.5f, true) == closed);
        const auto stepped = [&] {
          const ClosedFormOff stepped_only;
          return graph().physics.cast_shape(graph(), *bodies[shape], pose, d, 2.5f, true, filter);
        }();
        hits += stepped.has_value();
        std::string why;
        if (closed.has_value() != stepped.has_value()) {
          why = closed ? "a hit the steps miss" : "no hit";
        } else if (closed) {
          const f32 closing = std::max(-glm::dot(d, stepped->normal_on_collider), 0.05f);
          if (closed->status != stepped->status) why = "another status";
          // The steps stop within their tolerance short of the contact, or past it by what their
          // distance query misses on long triangles: up to 3 mm on the yard's outer walls.
          const f32 later = (stepped->toi - closed->toi) * closing;
          if (later < -3e-4f || later > 3e-3f) why = fmt::format("toi {} instead of {}", closed->toi, stepped->toi);
          if (glm::dot(closed->normal_on_collider, stepped->normal_on_collider) < std::cos(glm::radians(3.0f)))
            why = "another normal";
        }
        if (!why.empty() && ++differing <= 5)
          ADD_FAILURE() << why << " from (" << centre.x << ", " << centre.y << ", " << centre.z << ") along ("
                        << d.x << ", " << d.z << ")";
      }
    }
  EXPECT_EQ(differing, 0u);
  // The grid reaches walls, not only open ground.
  EXPECT_GT(hits, 1000u);
}

}  // namespace varlen::game::scene_util_test

namespace varlen::game {
namespace {

// A loaded machine makes every movement pass slow: the warnings of one second are one line, and
// the next says how many were held back.
TEST(SlowResolve, ASecondOfSlowPassesIsOneWarning) {
  // The gate is the process's: a first line, far from any other test's clock (and from this
  // test's own in an earlier repeat), takes up what they held back.
  static int runs = 0;
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1000 + 10 * runs++);
  log_slow_resolve(2.0, glm::vec3(0.0f), start - std::chrono::seconds(5));
  log::CaptureSink sink;
  for (int i = 0; i < 20; ++i)
    log_slow_resolve(2.5, glm::vec3(1.0f, 0.0f, -2.0f), start + i * std::chrono::milliseconds(5));
  log_slow_resolve(3.0, glm::vec3(1.0f, 0.0f, -2.0f), start + std::chrono::seconds(1));
  EXPECT_EQ(sink.messages(log::Level::Warn, "game::scene_util"),
            (std::vector<std::string>{"[SLOW_RESOLVE] resolve_player_collision=2.50ms pos=(1.00,0.00,-2.00)",
                                      "[SLOW_RESOLVE] resolve_player_collision=3.00ms pos=(1.00,0.00,-2.00) (19 more "
                                      "held back)"}));
}

}  // namespace
}  // namespace varlen::game
