/*
 * Launches bullet tracers and impact bursts into a scene graph, steps them through time and checks
 * their motion, look and removal. Launching returns a plain record that holds node handles and
 * start values; stepping adds the elapsed time to it, moves the nodes, and returns false once the
 * effect has ended and its nodes are gone. The tests read expected values from the record and
 * actual ones from the graph. Bursts also depend on a material profile, a seed and whether the sun
 * reaches the point, so these are varied one at a time.
 */
#include "client/fx/impact_vfx.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "effects_support.hpp"

namespace varlen::client {
namespace impact_vfx_test {

using namespace effects_test;
using game::SurfaceMaterial;
using game::WeaponType;

// One opaque white texel, four bytes in RGBA8. Passing it in is what gives a streak its emission
// texture.
EffectTexture white_texture() {
  return EffectTexture::new_embedded(*torvu::Texture::from_bytes(
      torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8, {255, 255, 255, 255}));
}

TEST(Tracer, LaunchPointAndFlightTime) {
  struct Case {
    const char* what;
    glm::vec3 end;
    f32 speed;
    WeaponType weapon;
    glm::vec3 launch;
    f32 duration;
  };
  const glm::vec3 muzzle(1.0f, 1.5f, 0.0f);
  // The rows fit a launch point at half the distance but at most 5 m out, and a flight time of the
  // remaining distance over speed but at least 0.04 s. Over 4 m, the 2 m left at 400 m/s would
  // take 0.005 s and is raised to 0.04; over 200 m, 195 m remain. A shot of zero length must not
  // divide by its length.
  for (const Case& k : std::initializer_list<Case>{
           {"4 m: midway", muzzle + glm::vec3(4.0f, 0.0f, 0.0f), 400.0f, WeaponType::Rifle,
            muzzle + glm::vec3(2.0f, 0.0f, 0.0f), 0.04f},
           {"200 m sniper: 5 m out", muzzle + glm::vec3(0.0f, 0.0f, 200.0f), 850.0f, WeaponType::Sniper,
            muzzle + glm::vec3(0.0f, 0.0f, 5.0f), 195.0f / 850.0f},
           {"end at start", muzzle, 400.0f, WeaponType::Pistol, muzzle, 0.04f},
       }) {
    BoxWorld world;
    const EffectTexture white = white_texture();
    const BulletTracer t = launch_tracer(world.graph, muzzle, k.end, k.speed, k.weapon, white);
    EXPECT_NEAR(glm::distance(t.start, k.launch), 0.0f, 1e-5f) << k.what;
    // Compared exactly, as the end point is kept as given while the start is calculated.
    EXPECT_EQ(t.end, k.end) << k.what;
    EXPECT_NEAR(t.duration, k.duration, 1e-6f) << k.what;
    ASSERT_TRUE(world.lives(t.node));
    EXPECT_EQ(world.graph[t.node].base().name().as_str(), "BulletTracer");
    const torvu::Transform& transform = world.transform(t.node);
    // The rod's length is its local Y axis, the axis that streak_rotation turns onto the line of
    // flight; X and Z are its thickness.
    EXPECT_EQ(transform.scale().get(), glm::vec3(0.035f, tracer_length(k.weapon), 0.035f)) << k.what;
    EXPECT_TRUE(surface_has_emission_texture(world.graph, t.node, 0));
  }
  EXPECT_NEAR(195.0f / 850.0f, 0.229f, 5e-4f);
}

TEST(Tracer, StreakRotationRules) {
  // Straight down keeps the identity: the rod stands upright.
  EXPECT_EQ(streak_rotation({0.0f, -1.0f, 0.0f}), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Up and down can share the identity because a rod looks the same from either end. The length of
  // 2 shows that the input need not be normalised.
  EXPECT_EQ(streak_rotation({0.0f, 2.0f, 0.0f}), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  // Too short to have a direction: along +X.
  const glm::vec3 x = streak_rotation(glm::vec3(1e-7f)) * glm::vec3(0.0f, 1.0f, 0.0f);
  // The vector is about 1.7e-7 long; normalising something so short is unreliable, so a fixed
  // direction takes its place.
  EXPECT_NEAR(glm::distance(x, glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-6f);
  const glm::vec3 d = glm::normalize(glm::vec3(1.0f, 2.0f, -3.0f));
  EXPECT_NEAR(glm::distance(streak_rotation(d * 7.0f) * glm::vec3(0.0f, 1.0f, 0.0f), d), 0.0f, 1e-6f);
}

TEST(Tracer, StreakWithoutTextureHasNoEmission) {
  BoxWorld world;
  const NodeHandle node = create_streak_mesh(world.graph, glm::vec3(0.0f), {1.0f, 0.0f, 0.0f}, 0.3f, 0.02f, 0.04f,
                                             torvu::Color::from_rgba(200, 80, 20, 255), "Fragment", {});
  EXPECT_FALSE(surface_has_emission_texture(world.graph, node, 0));
  // Without a texture the strength property is left unset as well, so a null pointer is the
  // expected answer here.
  EXPECT_EQ(surface_property(world.graph, node, 0, "emissionStrength"), nullptr);
  ASSERT_NE(surface_property(world.graph, node, 0, "diffuseColor"), nullptr);
}

TEST(Tracer, FliesToItsEndAndGoesOnArrival) {
  BoxWorld world;
  const EffectTexture white = white_texture();
  // The tracer starts 5 m out, leaving 95 m at 95 m/s, a flight of one second.
  BulletTracer t = launch_tracer(world.graph, glm::vec3(0.0f), {0.0f, 0.0f, 100.0f}, 95.0f, WeaponType::Rifle, white);
  ASSERT_EQ(t.start, glm::vec3(0.0f, 0.0f, 5.0f));
  // Set outright so that the steps of 0.25, 0.5 and 0.25, which floats hold exactly, add up to the
  // duration without rounding.
  t.duration = 1.0f;
  // Kept apart from the tracer, which the step may change, so the node can still be looked up
  // after arrival.
  const NodeHandle node = t.node;
  EXPECT_TRUE(step_tracer(world.graph, t, 0.25f));
  // A quarter of the way from 5 to 100: 5 + 0.25 x 95 = 28.75.
  EXPECT_EQ(world.transform(node).position().get(), glm::vec3(0.0f, 0.0f, 28.75f));
  EXPECT_TRUE(step_tracer(world.graph, t, 0.5f));
  EXPECT_FALSE(step_tracer(world.graph, t, 0.25f));
  EXPECT_FALSE(world.lives(node));
  // A tracer whose node went elsewhere is still dropped on time.
  BulletTracer gone = launch_tracer(world.graph, glm::vec3(0.0f), {0.0f, 0.0f, 1.0f}, 100.0f, WeaponType::SMG, white);
  world.graph.remove_node(gone.node);
  // Half a metre at 100 m/s takes less than the shortest flight of 0.04 s, so a step of 0.05 s is
  // past the end.
  EXPECT_FALSE(step_tracer(world.graph, gone, 0.05f));
}

TEST(ImpactProfiles, OnlyMetalAndSteelGlow) {
  // The cast relies on the materials being numbered from 0 without gaps.
  for (usize i = 0; i < game::kSurfaceMaterialCount; ++i) {
    const auto m = static_cast<SurfaceMaterial>(i);
    const ImpactProfile& p = impact_profile(m);
    EXPECT_EQ(p.emissive, m == SurfaceMaterial::Metal || m == SurfaceMaterial::Steel) << i;
    // A burst without chips would break code that looks at the first chip, as the tests below do.
    EXPECT_GT(p.count, 0u);
    EXPECT_LE(p.size_min, p.size_max);
    EXPECT_GE(p.lifetime, 0.3f);
    EXPECT_LE(p.lifetime, 0.55f);
  }
}

struct ShadeCase {
  const char* what;
  SurfaceMaterial material;
  bool roof;
  glm::vec3 sun;
  usize chips;
  std::array<game::u8, 3> colour;
  bool glows;
};

TEST(ImpactBurst, ChipsAndShadeBySurface) {
  // Shade multiplies the colour by a fifth: 180, 172, 156 becomes 36, 34.4, 31.2 and is stored as
  // 36, 34, 31. Steel glows, so it keeps its full colour under the same roof, and a zero sun
  // vector counts as lit.
  for (const ShadeCase& k : std::initializer_list<ShadeCase>{
           {"steel under a roof glows", SurfaceMaterial::Steel, true, {0.0f, -1.0f, 0.0f}, 11, {235, 240, 255}, true},
           {"concrete in shade", SurfaceMaterial::Concrete, true, {0.0f, -1.0f, 0.0f}, 10, {36, 34, 31}, false},
           {"concrete in the sun", SurfaceMaterial::Concrete, false, {0.0f, -1.0f, 0.0f}, 10, {180, 172, 156}, false},
           {"no sun never darkens", SurfaceMaterial::Concrete, true, glm::vec3(0.0f), 10, {180, 172, 156}, false},
       }) {
    BoxWorld world;
    world.box({-5.0f, -1.0f, -5.0f}, {5.0f, 0.0f, 5.0f});
    // The roof hangs 3 m above the impact point, across the line back to the sun.
    if (k.roof) world.box({-5.0f, 3.0f, -5.0f}, {5.0f, 3.5f, 5.0f});
    const EffectTexture white = white_texture();
    const ImpactCluster c = impact_vfx::spawn(world.graph, glm::vec3(0.0f), impact_profile(k.material), 42, white,
                                              {0.0f, 1.0f, 0.0f}, k.sun);
    ASSERT_EQ(c.chips.size(), k.chips) << k.what;
    EXPECT_EQ((std::array<game::u8, 3>{c.base_color.r, c.base_color.g, c.base_color.b}), k.colour) << k.what;
    EXPECT_EQ(surface_has_emission_texture(world.graph, c.chips[0].handle, 0), k.glows) << k.what;
    for (const Chip& chip : c.chips) {
      EXPECT_EQ(world.graph[chip.handle].base().name().as_str(), "ImpactChip");
      EXPECT_FALSE(world.graph[chip.handle].base().cast_shadows());
      // The impact is at the origin, so this length is the chip's distance from it.
      EXPECT_LE(glm::length(chip.start_pos), 0.035f);
      // Within the cone about the normal.
      EXPECT_GE(glm::dot(glm::normalize(chip.velocity), glm::vec3(0.0f, 1.0f, 0.0f)),
                impact_profile(k.material).spread - 1e-5f);
    }
  }
}

TEST(ImpactBurst, SamePointMaterialAndTickGiveTheSameBurst) {
  const auto burst_hash = [](glm::vec3 point, u64 tick) {
    BoxWorld world;
    const EffectTexture white = white_texture();
    ImpactCluster c = impact_vfx::spawn(world.graph, point, impact_profile(SurfaceMaterial::Wood),
                                        effect_seed(point, tick), white, {1.0f, 0.0f, 0.0f}, glm::vec3(0.0f));
    // Stepping once brings the chips' motion into the hash, not just where they started.
    impact_vfx::step(world.graph, c, 0.1f);
    u64 h = 1469598103934665603ull;
    // Each result feeds the next, so the order of the chips counts too.
    for (const Chip& chip : c.chips) h = hash_transform(world.transform(chip.handle), h);
    return h;
  };
  EXPECT_EQ(burst_hash({1.0f, 2.0f, 3.0f}, 500), burst_hash({1.0f, 2.0f, 3.0f}, 500));
  EXPECT_NE(burst_hash({1.0f, 2.0f, 3.0f}, 500), burst_hash({1.0f, 2.0f, 3.0f}, 501));
  // Flipping the lowest bit turns 1 into about 1.00000012, the next float up, and even that must
  // give another burst.
  EXPECT_NE(burst_hash({1.0f, 2.0f, 3.0f}, 500), burst_hash({std::bit_cast<f32>(std::bit_cast<u32>(1.0f) ^ 1u), 2.0f, 3.0f}, 500));
}

TEST(ImpactBurst, ChipsFallStreakShrinkAndGo) {
  BoxWorld world;
  const EffectTexture white = white_texture();
  // A copy, so the changes below stay out of the shared profile.
  ImpactProfile profile = impact_profile(SurfaceMaterial::Concrete);
  profile.spread = 1.0f;  // every chip exactly along the normal
  profile.speed_max = profile.speed_min;
  // With a lifetime of one second, age and fraction of life are the same number.
  profile.lifetime = 1.0f;
  ImpactCluster c = impact_vfx::spawn(world.graph, glm::vec3(0.0f), profile, 9, white, {0.0f, 1.0f, 0.0f},
                                      glm::vec3(0.0f));
  // Copied before stepping, because the cluster's chips have their handles cleared at the end and
  // the checks still need the first one's start and node.
  const Chip first = c.chips[0];
  EXPECT_TRUE(impact_vfx::step(world.graph, c, 0.5f));
  // Launch at 2 m/s under 9.8 m/s² of gravity: 1 m up less 1.225 m of fall leaves the chip 0.225 m
  // below its start. It peaked after about 0.2 s.
  const f32 y = first.start_pos.y + 2.0f * 0.5f - 0.5f * 9.8f * 0.25f;
  EXPECT_NEAR(c.chips[0].prev_pos.y, y, 1e-5f);
  EXPECT_TRUE(impact_vfx::step(world.graph, c, 0.35f));  // t = 0.85: 0.875 of the size
  const glm::vec3 scale = world.transform(first.handle).scale().get();
  EXPECT_NEAR(scale.y, first.size * 0.875f, 1e-6f);
  EXPECT_NEAR(scale.z, first.size * 0.875f, 1e-6f);
  EXPECT_GT(scale.x, scale.y);  // stretched along its motion
  EXPECT_LT(c.chips[0].prev_pos.y, y);  // falling by now
  world.graph.remove_node(c.chips[1].handle);  // a vanished chip is skipped
  EXPECT_TRUE(impact_vfx::step(world.graph, c, 0.1f));
  // The steps now add up to the full second, which ends the burst.
  EXPECT_FALSE(impact_vfx::step(world.graph, c, 0.05f));
  // The handle of the chip removed by hand is cleared with the rest.
  for (const Chip& chip : c.chips) EXPECT_TRUE(chip.handle.is_none());
  EXPECT_FALSE(world.lives(first.handle));
}

}  // namespace impact_vfx_test
}  // namespace varlen::client
