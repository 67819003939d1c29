// The glass fracture and its shards, the ageing of smoke, blast rings, fire zones, decals and
// scorch marks, and the tables and flyby rule of other players' shots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "client/fx/glass_shards.hpp"
#include "client/fx/impact_vfx.hpp"
#include "client/fx/remote_shots.hpp"
#include "client/fx/zone_ageing.hpp"
#include "effects_support.hpp"
#include "game/glass.hpp"

namespace varlen::client {
namespace shot_world_effects_test {

using namespace effects_test;
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

// A 1.2 m × 0.8 m pane facing +z, 6 mm thick.
game::GlassPane pane(glm::vec2 half = {0.6f, 0.4f}) {
  game::GlassPane p;
  p.id = 3;
  p.origin = {1.0f, 1.5f, 4.0f};
  p.basis_x = {1.0f, 0.0f, 0.0f};
  p.basis_y = {0.0f, 1.0f, 0.0f};
  p.normal = {0.0f, 0.0f, 1.0f};
  p.half_extents = half;
  p.thickness = 0.006f;
  return p;
}

// Shoelace formula over the four corners in order. The absolute value makes the result independent
// of whether they run clockwise or anticlockwise.
f32 cell_area(const glass::ShardCell& c) {
  f32 twice = 0.0f;
  for (usize k = 0; k < 4; ++k) twice += c.corners[k].x * c.corners[(k + 1) % 4].y - c.corners[(k + 1) % 4].x * c.corners[k].y;
  return 0.5f * std::fabs(twice);
}

TEST(GlassFracture, OnePaneAndSeedGiveTheSamePatternOnEveryClient) {
  // Impact point in pane coordinates, impact velocity, seed and pane id. Two clients that hold the
  // same four values and the same pane must build the same shards.
  const PendingGlassBreak b{{0.1f, -0.05f}, {0.0f, 0.0f, -6.0f}, 41u, 3};
  const auto radii = glass::ring_radii({0.6f, 0.4f});
  EXPECT_FLOAT_EQ(radii[4], 0.148955f);
  // The outermost ring is 1.2 times the half diagonal, about 0.865 m for this pane, so from a
  // central impact it reaches past the corners at 0.721 m.
  EXPECT_FLOAT_EQ(radii[5], 1.2f * std::sqrt(0.36f + 0.16f));
  // For a tiny pane 1.2 times the half diagonal would be about 0.017 m, far inside the inner
  // rings. The last radius is held at about 1.55 times 0.148955 instead, which keeps it outermost.
  EXPECT_FLOAT_EQ(glass::ring_radii({0.01f, 0.01f})[5], 0.23088022f);
  const auto a = glass::sector_angles(41u);
  EXPECT_EQ(a[0], 0.0f);
  // Compared bit for bit: this is the f32 nearest to 2π, so the last angle closes the circle
  // exactly.
  EXPECT_EQ(std::bit_cast<u32>(a[12]), 0x40C90FDBu);
  for (u32 k = 1; k < 12; ++k) {
    // With unit between 0 and 1 the jitter stays within 0.22 rad either way. Two neighbours can
    // close up by at most 0.44 rad, less than the sector width of 2π/12, about 0.524, so the
    // angles stay in ascending order. A wider jitter could swap two of them and turn a sector
    // inside out.
    const f32 jitter = glass::unit(41u * 0x9E3779B1u + 0x9E3779B9u + k) * 0.44f - 0.22f;
    EXPECT_FLOAT_EQ(a[k], static_cast<f32>(k) * a[12] / 12.0f + jitter) << k;
    EXPECT_LT(a[k - 1], a[k]);
  }

  const auto cells = glass::fracture(pane(), b);
  ASSERT_FALSE(cells.empty());
  // Twelve sectors times the five bands between radii[0] and radii[5] give 60. Cells lost at the
  // outline or for being too small bring the count down.
  EXPECT_LE(cells.size(), 60u);
  for (const auto& c : cells) {
    // No returned cell is smaller than 4 cm².
    EXPECT_GE(cell_area(c), 0.0004f);
    for (const glm::vec2 p : c.corners) {
      EXPECT_LE(std::fabs(p.x), 0.6f);
      EXPECT_LE(std::fabs(p.y), 0.4f);
    }
  }
  // The first kept cell, worked by hand from its definition.
  const glass::ShardCell& first = cells.front();
  EXPECT_EQ(first.sector, 0);
  // The hash is spelled out again here instead of being taken from the code under test, so a
  // changed constant or draw order fails the test. The u32 arithmetic wraps, which is well defined
  // for unsigned types. Offsets 0 to 6 from hk give each random component its own draw.
  const u32 hk = 31u * first.sector + first.ring + 41u * 0x27D4EB2Du + 0x9E3779B9u;
  // The share of the impact velocity that a shard takes drops with its distance from the hit: at
  // 0.5 m it is exp(−1), about 0.37.
  const f32 falloff = std::exp(-2.0f * glm::length(first.centroid - b.impact_local_xy));
  // On top of that share come up to 1 m/s either way along the normal, up to 1.5 m/s either way
  // along each pane axis, and a lift of 0.5 to 2.5 m/s that is always upward.
  const glm::vec3 v = b.impact_velocity * falloff + glm::vec3(0, 0, 1) * (2.0f * glass::unit(hk) - 1.0f) +
                      glm::vec3(1, 0, 0) * (3.0f * glass::unit(hk + 1) - 1.5f) +
                      glm::vec3(0, 1, 0) * (3.0f * glass::unit(hk + 2) - 1.5f) +
                      glm::vec3(0.0f, 2.0f * glass::unit(hk + 6) + 0.5f, 0.0f);
  EXPECT_NEAR(glm::length(first.linear_velocity - v), 0.0f, 1e-5f);
  EXPECT_NEAR(first.angular_velocity.x, 50.0f * glass::unit(hk + 3) - 25.0f, 1e-4f);
  // This is a half extent, so the box is 2 cm thick even though the pane is only 6 mm.
  EXPECT_EQ(first.half_extents.z, 0.01f);  // the thin side lies along the normal
  EXPECT_GE(first.half_extents.x, first.half_extents.y);
  const u32 hx = 41u * 0x68E31DA4u + 0x9E3779B9u + 257u * first.sector + first.ring;
  // The wider of the two diagonals, measured along x. The fan centre moves from the centroid by up
  // to 0.3 of it either way, and a draw of 0.5 leaves it in place.
  const f32 ex = std::max(std::fabs(first.corners[0].x - first.corners[2].x), std::fabs(first.corners[1].x - first.corners[3].x));
  EXPECT_NEAR(first.fan_centre.x, first.centroid.x + (glass::unit(hx) * 0.6f - 0.3f) * ex, 1e-6f);

  const auto again = glass::fracture(pane(), b);
  ASSERT_EQ(again.size(), cells.size());
  // Exact equality on purpose: a repeated call must give identical values, not merely close ones.
  for (usize i = 0; i < cells.size(); ++i) EXPECT_EQ(again[i].linear_velocity, cells[i].linear_velocity);
  EXPECT_EQ(glass::shatter_sound_path(40), "data/sounds/impacts/surface/glass_shatter_a.ogg");
  EXPECT_EQ(glass::shatter_sound_path(41), "data/sounds/impacts/surface/glass_shatter_c.ogg");
}

TEST(GlassFracture, EdgeCasesOfThePane) {
  // A pane smaller than the inner rings makes nothing.
  EXPECT_TRUE(glass::fracture(pane({0.01f, 0.01f}), {{0.0f, 0.0f}, {}, 7u, 3}).empty());
  // A corner impact keeps every shard inside the outline.
  for (const auto& c : glass::fracture(pane(), {{0.6f, 0.4f}, {}, 7u, 3}))
    for (const glm::vec2 p : c.corners) EXPECT_TRUE(std::fabs(p.x) <= 0.6f && std::fabs(p.y) <= 0.4f);
  // Non-finite impacts become the pane centre, non-finite velocities none at all.
  const PendingGlassBreak bad = glass::sanitized({{kNaN, std::numeric_limits<f32>::infinity()}, {kNaN, 1.0f, 2.0f}, 9u, 3});
  EXPECT_EQ(bad.impact_local_xy, glm::vec2(0.0f));
  // One NaN component discards the whole vector, so the valid 1 and 2 go as well.
  EXPECT_EQ(bad.impact_velocity, glm::vec3(0.0f));
  const auto cells = glass::fracture(pane(), bad);
  const auto centred = glass::fracture(pane(), {{0.0f, 0.0f}, {}, 9u, 3});
  ASSERT_EQ(cells.size(), centred.size());
  for (usize i = 0; i < cells.size(); ++i) {
    EXPECT_TRUE(std::isfinite(cells[i].linear_velocity.x));
    // The sanitized break must match a plain centre hit with the same seed, shard by shard.
    EXPECT_EQ(cells[i].linear_velocity, centred[i].linear_velocity);
  }
}

TEST(GlassShards, BodiesLiveSixSecondsFadeInTheLastAndAreCapped) {
  BoxWorld world;
  const game::GlassPane p = pane();
  const auto cells = glass::fracture(p, {{0.0f, 0.0f}, {}, 5u, 3});
  GlassShard shard = glass::spawn_shard(world.graph, p, cells.front(), std::nullopt);
  EXPECT_EQ(world.graph[shard.body].base().name().as_str(),
            fmt::format("GlassShard_3_{}_{}", cells.front().sector, cells.front().ring));
  EXPECT_EQ(world.graph[shard.body].base().local_transform().position().get(), glass::pane_point(p, cells.front().centroid));
  const auto* collider = world.graph.try_get_as<torvu::Collider>(world.graph[shard.body].base().children().front());
  ASSERT_NE(collider, nullptr);
  // The collider belongs to no group that the shot filter selects, so a query using that mask
  // passes through falling shards.
  EXPECT_EQ(collider->collision_groups().memberships.bits & game::kShotFilterMask, 0u);

  EXPECT_EQ(glass::shard_alpha(5.0f), 255);
  // Alpha is 255 × (6 − age) during the last second: 127.5 at age 5.5, truncated to 127 rather
  // than rounded up.
  EXPECT_EQ(glass::shard_alpha(5.5f), 127);
  // The vector holds a copy, but its handles name the same nodes, so shard can still be used below
  // to look them up.
  std::vector<GlassShard> shards{shard};
  glass::age_shards(world.graph, shards, 5.0f);
  EXPECT_EQ(surface_property(world.graph, shard.mesh, 0, "diffuseColor")->as<torvu::Color>()->a, 255);
  glass::age_shards(world.graph, shards, 0.5f);
  EXPECT_EQ(surface_property(world.graph, shard.mesh, 0, "diffuseColor")->as<torvu::Color>()->a, 127);
  glass::age_shards(world.graph, shards, 0.5f);
  EXPECT_TRUE(shards.empty());
  EXPECT_FALSE(world.lives(shard.body));

  // A long step from below the fade to past the end removes the shard without fading it.
  GlassShard quick = glass::spawn_shard(world.graph, p, cells.front(), std::nullopt);
  std::vector<GlassShard> one{quick};
  glass::age_shards(world.graph, one, 4.0f);
  glass::age_shards(world.graph, one, 2.5f);
  EXPECT_TRUE(one.empty());

  // 200 live and 120 new: 256 stay, the oldest went first.
  std::vector<GlassShard> many;
  // Age serves as a label here, equal to the index. Trimming goes by position: the 64 entries at
  // the front go, although their ages are the smallest, so callers must append new shards at the
  // back. The handles are default ones that name no node, and trimming has to cope with that.
  for (int i = 0; i < 320; ++i) many.push_back(GlassShard{{}, {}, static_cast<f32>(i)});
  glass::trim_shards(world.graph, many);
  ASSERT_EQ(many.size(), 256u);
  EXPECT_EQ(many.front().age, 64.0f);
}

TEST(ZoneAgeing, SmokeBloomsOnceFadesLinearlyAndGoes) {
  BoxWorld world;
  SmokeCloud cloud;
  cloud.nodes.push_back(build_effect_mesh(world.graph, "Puff", {}, {glm::vec3(0.0f), {}, glm::vec3(2.0f)}));
  cloud.lifetime = 10.0f;
  EXPECT_TRUE(step_smoke_cloud(world.graph, cloud, 0.1f));
  EXPECT_EQ(world.transform(cloud.nodes[0]).scale().get(), glm::vec3(2.0f));  // no bloom, no rescale

  cloud.bloom_duration = 1.0f;
  cloud.bloom_start_scale = 0.5f;
  cloud.final_scale = 3.0f;
  // The step above already advanced the age, so it is set back for the growth to start from zero.
  cloud.age = 0.0f;
  EXPECT_TRUE(step_smoke_cloud(world.graph, cloud, 0.5f));
  // Growth is a cubic ease-out: halfway through, 1 − 0.5³ = 0.875 of the way from 0.5 to 3, which
  // is 2.6875.
  EXPECT_NEAR(world.transform(cloud.nodes[0]).scale().get().x, 0.5f + 2.5f * (1.0f - 0.125f), 1e-5f);
  EXPECT_TRUE(step_smoke_cloud(world.graph, cloud, 0.5f));
  EXPECT_EQ(world.transform(cloud.nodes[0]).scale().get(), glm::vec3(3.0f));
  // The scale of 7 is a marker that shows whether the next step writes. That step ends at age 1.25
  // and began at 1.0, the end of the growth, so it still writes the final scale. The one after
  // begins at 1.25 and leaves the marker alone.
  world.graph[cloud.nodes[0]].base_mut().local_transform_mut().set_scale(glm::vec3(7.0f));
  EXPECT_TRUE(step_smoke_cloud(world.graph, cloud, 0.25f));  // up to one frame past the growth: written
  EXPECT_EQ(world.transform(cloud.nodes[0]).scale().get(), glm::vec3(3.0f));
  world.graph[cloud.nodes[0]].base_mut().local_transform_mut().set_scale(glm::vec3(7.0f));
  EXPECT_TRUE(step_smoke_cloud(world.graph, cloud, 0.25f));  // later frames leave the scale alone
  EXPECT_EQ(world.transform(cloud.nodes[0]).scale().get(), glm::vec3(7.0f));

  const EffectMaterial m = effect_material(torvu::Color::from_rgba(10, 20, 30, 200));
  cloud.fade_materials.emplace_back(m, torvu::Color::from_rgba(10, 20, 30, 200));
  // The cloud is 1.5 s old when the fade starts. The next 2.5 s are half of the 5 s lifetime, so
  // half of alpha 200 is expected.
  cloud.fade_alpha_start_age = cloud.age;
  cloud.lifetime = 5.0f;
  EXPECT_TRUE(step_smoke_cloud(world.graph, cloud, 2.5f));
  // Read through m, not through the cloud: the copy in fade_materials shares its data with m.
  EXPECT_EQ(m.data_ref()->property("diffuseColor")->as<torvu::Color>()->a, 100);
  // Taken before the step that removes the node, to ask afterwards whether it still lives.
  const NodeHandle node = cloud.nodes[0];
  EXPECT_FALSE(step_smoke_cloud(world.graph, cloud, 2.5f));
  EXPECT_FALSE(world.lives(node));
}

TEST(ZoneAgeing, BlastRingsFollowTheirCurves) {
  BoxWorld world;
  BlastIndicator ring;
  ring.node = build_effect_mesh(world.graph, "Ring", {}, {});
  ring.material = effect_material(torvu::Color::from_rgba(255, 255, 255, 255));
  ring.duration = 2.0f;
  ring.target_radius = 6.0f;
  ring.peak_alpha = 0.5f;
  // Halfway through its 2 s, the ring has grown linearly to 6 × 0.5 = 3 and its alpha has fallen
  // linearly to 0.5 × 0.5 = 0.25.
  EXPECT_TRUE(step_blast_indicator(world.graph, ring, 1.0f));
  EXPECT_EQ(world.transform(ring.node).scale().get(), glm::vec3(3.0f));
  EXPECT_EQ(*ring.material.data_ref()->property("alpha")->as<f32>(), 0.25f);
  const NodeHandle node = ring.node;
  EXPECT_FALSE(step_blast_indicator(world.graph, ring, 1.0f));
  EXPECT_FALSE(world.lives(node));

  BlastIndicator wave;
  wave.node = build_effect_mesh(world.graph, "Wave", {}, {});
  wave.curve = BlastCurve::BombShockWave;
  EXPECT_TRUE(step_blast_indicator(world.graph, wave, 0.0f));
  // The wave starts at a tiny scale instead of zero, because a zero scale would make the node's
  // transform impossible to invert.
  EXPECT_EQ(world.transform(wave.node).scale().get(), glm::vec3(0.001f));
  EXPECT_TRUE(step_blast_indicator(world.graph, wave, 0.2f));
  EXPECT_NEAR(world.transform(wave.node).scale().get().x, 20.8f, 0.05f);
  // The test sets no duration for the wave. It is alive at 0.59 s and gone at 0.61 s.
  EXPECT_TRUE(step_blast_indicator(world.graph, wave, 0.39f));
  EXPECT_FALSE(step_blast_indicator(world.graph, wave, 0.02f));
}

TEST(ZoneAgeing, FireTicksEveryHalfSecondInFramesAndGoesAt7Point8) {
  BoxWorld world;
  FireZone zone;
  zone.tiles.push_back(FireTile{2.0f, 0.0f, 0.0f, {}, 0.0f, 1.0f, {}});
  zone.tiles.push_back(FireTile{2.5f, 0.0f, 0.0f, {}, 0.0f, 1.0f, {}});  // under the player too: one tick
  const f32 dt = 1.0f / 60.0f;
  std::vector<f32> ticks;
  int frames = 0;
  for (;;) {
    const FireZoneStep s = step_fire_zone(world.graph, zone, dt, glm::vec3(2.2f, 0.5f, 0.0f));
    ++frames;
    // Recorded before the alive check, so a tick on the very last step would be counted too.
    if (s.feedback) ticks.push_back(zone.age);
    if (!s.alive) break;
  }
  // A life of 7.8 s has room for 15 ticks half a second apart. Getting 13, with the last no later
  // than 7.0 s, shows that the feedback stops before the zone itself goes.
  ASSERT_EQ(ticks.size(), 13u);
  // 0.5 s rounded up to a whole frame, and the timer starts again from 0 at each tick.
  EXPECT_GE(ticks.front(), 0.5f - 1e-5f);
  EXPECT_LT(ticks.front(), 0.5f + dt);
  for (usize i = 1; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i] - ticks[i - 1], ticks.front(), 1e-3f);
  EXPECT_LE(ticks.back(), 7.0f);
  EXPECT_NEAR(zone.age, 7.8f, dt);

  FireZone dead;
  dead.tiles.push_back(FireTile{0.0f, 0.0f, 0.0f, {}, 0.0f, 1.0f, {}});
  // Forty frames are 0.67 s, longer than one tick interval. Without a player position there is no
  // feedback, yet the timer must still restart, or the first frame with a player would tick at
  // once.
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(step_fire_zone(world.graph, dead, dt, std::nullopt).feedback);
  EXPECT_LT(dead.damage_timer, 0.5f);  // still reset
}

TEST(ImpactDecals, HolesStayTenAndAHalfSecondsAndScorchShrinksLate) {
  BoxWorld world;
  BulletHole hole = spawn_bullet_hole(world.graph, {1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, bullet_hole_colour(game::SurfaceMaterial::Tile));
  EXPECT_EQ(hole.base_color, torvu::Color::from_rgba(34, 30, 28, 255));
  EXPECT_TRUE(step_bullet_hole(world.graph, hole, 10.5f));
  EXPECT_EQ(world.transform(hole.handle).scale().get(), kBulletHoleScale);
  EXPECT_TRUE(step_bullet_hole(world.graph, hole, 2.25f));  // halfway through the fade: f = 0.5
  // The size follows the cube of the fade: 0.5³ = 0.125. The fade lasts 4.5 s, so the hole goes at
  // age 15.
  EXPECT_NEAR(world.transform(hole.handle).scale().get().x, 0.035f * 0.125f, 1e-6f);
  const NodeHandle node = hole.handle;
  EXPECT_FALSE(step_bullet_hole(world.graph, hole, 2.25f));
  EXPECT_FALSE(world.lives(node));

  // The spin comes from the position alone, so the same hit point gives the same rotation wherever
  // it is computed.
  EXPECT_EQ(bullet_hole_spin({1.0f, 2.0f, 3.0f}), bullet_hole_spin({1.0f, 2.0f, 3.0f}));
  EXPECT_NE(bullet_hole_spin({1.0f, 2.0f, 3.0f}), bullet_hole_spin({1.5f, 2.0f, 3.0f}));

  CharPatch patch;
  patch.handle = build_effect_mesh(world.graph, "CharPatch", {}, {});
  patch.material = effect_material(torvu::Color::from_rgba(0, 0, 0, 200));
  patch.base_color = torvu::Color::from_rgba(0, 0, 0, 200);
  patch.full_scale = {2.0f, 0.001f, 2.0f};
  EXPECT_TRUE(step_char_patch(world.graph, patch, 15.0f));
  EXPECT_EQ(world.transform(patch.handle).scale().get(), patch.full_scale);
  // Alpha falls linearly over the 30 s life, so 200 is down to 100 at 15 s, while the size is
  // still full.
  EXPECT_EQ(patch.material.data_ref()->property("diffuseColor")->as<torvu::Color>()->a, 100);
  EXPECT_TRUE(step_char_patch(world.graph, patch, 12.0f));  // 3 s left: half size in the plane
  // At age 27 half the size is left with 3 s to go, so the shrinking takes up the last 6 s.
  EXPECT_NEAR(world.transform(patch.handle).scale().get().x, 1.0f, 1e-5f);
  // The thickness is not scaled; the patch shrinks within its plane.
  EXPECT_EQ(world.transform(patch.handle).scale().get().y, 0.001f);
  EXPECT_FALSE(step_char_patch(world.graph, patch, 3.0f));
}

TEST(RemoteShots, FlybyKindByMissDistanceAndRange) {
  const glm::vec3 origin(0.0f), listener(0.0f, 0.0f, 100.0f);
  // The distances lie 0.01 m either side of the two limits, 1.2 m for a crack and 3.5 m for any
  // flyby. Speed matters as well: a miss of 1.19 m cracks at 900 m/s but only whizzes at 400, and
  // a speed of 0 still gives a whiz.
  const struct {
    f32 miss;
    f32 speed;
    std::optional<FlybyKind> kind;
  } cases[] = {
      {1.19f, 900.0f, FlybyKind::Crack}, {1.21f, 900.0f, FlybyKind::Whiz}, {3.49f, 900.0f, FlybyKind::Whiz},
      {3.51f, 900.0f, std::nullopt},     {1.19f, 400.0f, FlybyKind::Whiz}, {1.0f, 0.0f, FlybyKind::Whiz},
  };
  for (const auto& c : cases) {
    // Tilting the ray by miss/100 makes it pass the listener, 100 m away, at almost exactly that
    // distance; 3.51 becomes 3.508, still beyond the limit.
    const glm::vec3 passing = glm::normalize(glm::vec3(c.miss / 100.0f, 0.0f, 1.0f));
    const glm::vec3 rays[] = {passing};
    const auto f = find_flyby(origin, rays, listener, c.speed, 500.0f);
    // Asserted first, so that neither optional is dereferenced when empty.
    ASSERT_EQ(f.has_value(), c.kind.has_value()) << c.miss;
    if (f) {
      EXPECT_EQ(f->kind, *c.kind) << c.miss << " " << c.speed;
    }
  }
  const glm::vec3 away[] = {glm::vec3(0.0f, 0.0f, -1.0f)};
  // The shot goes away from the listener, so its closest point lies behind the muzzle.
  EXPECT_FALSE(find_flyby(origin, away, listener, 900.0f, 500.0f));
  const glm::vec3 ahead[] = {glm::vec3(0.0f, 0.0f, 1.0f)};
  EXPECT_FALSE(find_flyby(origin, ahead, {0.0f, 0.0f, 301.0f}, 900.0f, 500.0f));
  // 171.5 m down range, passing within a metre: the crack waits for the bullet, t*/900.
  const auto crack = find_flyby(origin, ahead, {0.5f, 0.0f, 171.5f}, 900.0f, 500.0f);
  ASSERT_TRUE(crack);
  EXPECT_NEAR(crack->delay, 171.5f / 900.0f, 1e-5f);
  // The miss is 0.5 m, so the gain is 1 − 0.55 × 0.417, about 0.771. The whiz below works out at
  // about 0.390.
  EXPECT_NEAR(crack_voice(*crack, 900.0f).gain, 1.0f - 0.55f * 0.5f / 1.2f, 1e-6f);
  EXPECT_NEAR(whiz_voice(*crack, 900.0f).gain, 0.55f * (1.0f - 0.7f * 0.5f / 1.2f), 1e-6f);
  // An unknown weapon is timed at the speed of sound with the lowest pitch factor.
  const auto slow = find_flyby(origin, ahead, {0.5f, 0.0f, 34.3f}, remote_bullet_speed(200), 500.0f);
  ASSERT_TRUE(slow);
  // 34.3 m at 343 m/s is 0.1 s.
  EXPECT_NEAR(slow->delay, 0.1f, 1e-5f);
  EXPECT_FALSE(distant_shot_path(200));
  EXPECT_EQ(distant_shot_path(5), "data/sounds/weapons/m4a1-1.ogg");
}

TEST(RemoteShots, WeaponTables) {
  EXPECT_EQ(remote_flash_params(4), (FlashParams{1.45f, 1.95f, 0.05f}));
  // An id outside the table gets the same flash as weapon 5.
  EXPECT_EQ(remote_flash_params(200), remote_flash_params(5));
  EXPECT_EQ(remote_flash_params(9), (FlashParams{1.0f, 1.0f, 0.05f}));
  EXPECT_EQ(remote_bullet_speed(6), 850.0f);
  // A speed of 0 is a usable answer: find_flyby then reports a whiz, never a division by zero in
  // the delay.
  EXPECT_EQ(remote_bullet_speed(7), 0.0f);
  for (u32 seed : {0u, 1u, 0xBEEFF00Du, 12345u}) {
    EXPECT_GE(remote_recoil_jitter(seed), 0.8f);
    EXPECT_LT(remote_recoil_jitter(seed), 1.2f);
  }
  // A shot straight up has no horizontal heading to take a right from, so a fixed +X is returned.
  EXPECT_EQ(shot_right({0.0f, 1.0f, 0.0f}), glm::vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(shot_right({0.0f, 0.0f, 1.0f}), glm::vec3(-1.0f, 0.0f, 0.0f));
}

}  // namespace shot_world_effects_test
}  // namespace varlen::client
