/*
 * Tests the muzzle flash from its parts up: single spikes, seeded layers, colour and rotation,
 * then the finished effect in a scene graph. The seed decides the number of spikes, their shape
 * and the colours of a core and an outer layer, which become the two surfaces of one mesh with a
 * point light beside it. Stepping ages the flash, moves both nodes along with a followed node if
 * there is one, and removes them when the duration is reached. Repeatability is checked by hashing
 * the geometry instead of comparing it vertex by vertex.
 */
#include "client/fx/muzzle_flash.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/fx/effect_mesh.hpp"
#include "effects_support.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {
namespace muzzle_flash_test {

using namespace effects_test;

TEST(MuzzleFlashLayers, SpikeCountsFollowTheSeedAndStayWithinTenSpikes) {
  // Zero, the top bit alone and all bits set are among the seeds, as weak mixing tends to show at
  // such values.
  for (const u32 seed : {0u, 1u, 2u, 7u, 0x80000000u, 0xDEADBEEFu, 12345u, 99u, 0xFFFFFFFFu}) {
    const FlashLayer core = flash_core_layer(seed, 1.0f, 1.0f);
    const FlashLayer outer = flash_outer_layer(seed, 1.0f, 1.0f);
    // One bit adds 0 or 1, so the core has 3 or 4 spikes. The outer layer adds a remainder of 0 to
    // 2 and has 4 to 6. Different constants are mixed in, so one seed yields two separate draws.
    // The formulas repeat the rule on purpose: a changed rule alters the flash that a seed stands
    // for.
    const usize core_spikes = 3 + (seed_mix(seed ^ 0x11u) & 1u);
    const usize outer_spikes = 4 + seed_mix(seed ^ 0x21u) % 3;
    EXPECT_EQ(core.vertices.size(), 4 * core_spikes) << seed;
    EXPECT_EQ(core.triangles.size(), 4 * core_spikes) << seed;
    EXPECT_EQ(outer.vertices.size(), 4 * outer_spikes) << seed;
    // At most 4 + 6 spikes with four vertices and four triangles each, hence 40 of both.
    EXPECT_LE(core.vertices.size() + outer.vertices.size(), 40u);
    EXPECT_LE(core.triangles.size() + outer.triangles.size(), 40u);
    // Pale yellow to orange: never bluer than red.
    EXPECT_GE(core.color.r, core.color.b) << seed;
    EXPECT_GE(outer.color.r, outer.color.b) << seed;
  }
}

TEST(MuzzleFlashLayers, OneSeedGivesOneFlashAndOneBitChangesIt) {
  const auto bytes = [](u32 seed) {
    // Both scale arguments stay fixed, so a difference in the hash can come from the seed alone.
    const FlashLayer core = flash_core_layer(seed, 1.3f, 0.9f);
    const FlashLayer outer = flash_outer_layer(seed, 1.3f, 0.9f);
    u64 h = hash_of(std::span<const torvu::StaticVertex>(core.vertices));
    // The hash of the core is the starting value here, which makes one number cover both layers.
    h = hash_of(std::span<const torvu::StaticVertex>(outer.vertices), h);
    // The cast compiles only while a colour is exactly four bytes.
    const u32 colours[2] = {std::bit_cast<u32>(core.color), std::bit_cast<u32>(outer.color)};
    return hash_of(std::span<const u32>(colours), h);
  };
  EXPECT_EQ(bytes(0x1234u), bytes(0x1234u));
  // The lowest bit, one further up and the highest: no end of the seed may be ignored.
  for (const u32 bit : {0u, 7u, 31u}) EXPECT_NE(bytes(0x1234u), bytes(0x1234u ^ (1u << bit))) << bit;
}

TEST(MuzzleFlashSpike, IsAPyramidOnTheOriginAlongItsAxis) {
  // Two vertices are there beforehand, so the indices below show whether a spike counts from its
  // own first vertex.
  std::vector<torvu::StaticVertex> vertices(2);
  std::vector<torvu::TriangleDefinition> triangles;
  push_spike(vertices, triangles, {0.0f, 0.0f, 1.0f}, 0.2f, 0.05f, 0.0f);
  ASSERT_EQ(vertices.size(), 6u);
  ASSERT_EQ(triangles.size(), 4u);
  // Along +Z the basis is u = +Y × +Z = +X and w = +Z × +X = +Y.
  EXPECT_NEAR(glm::distance(vertices[2].position, glm::vec3(0.05f, 0.0f, 0.0f)), 0.0f, 1e-6f);
  // Base vertices face back against the axis and the tip faces along it.
  EXPECT_EQ(vertices[2].normal, glm::vec3(0.0f, 0.0f, -1.0f));
  EXPECT_EQ(vertices[4].tex_coord, glm::vec2(0.5f, 1.0f));
  EXPECT_EQ(vertices[5].position, glm::vec3(0.0f, 0.0f, 0.2f));
  EXPECT_EQ(vertices[5].normal, glm::vec3(0.0f, 0.0f, 1.0f));
  // Vertices 2 to 4 are the base and 5 is the tip. The first triangle is the base; the last is the
  // side that closes the ring from 4 back to 2.
  EXPECT_EQ(triangles[0].indices, (std::array<u32, 3>{2, 4, 3}));
  EXPECT_EQ(triangles[3].indices, (std::array<u32, 3>{4, 2, 5}));
  // An axis along Y takes X as its helper; a zero axis still yields finite vertices.
  push_spike(vertices, triangles, {0.0f, 1.0f, 0.0f}, 0.1f, 0.04f, 0.0f);
  // A base at right angles to Y lies in the plane y = 0. With Y as helper the cross product of two
  // parallel vectors would be zero and the base would have no direction.
  EXPECT_NEAR(std::fabs(vertices[6].position.y), 0.0f, 1e-6f);
  // Normalising a zero axis would divide by zero and spread NaN through the mesh.
  push_spike(vertices, triangles, glm::vec3(0.0f), 0.1f, 0.04f, 0.0f);
  // One NaN or infinite component makes the whole sum non-finite, so a single test covers the
  // three.
  for (const auto& v : vertices) EXPECT_TRUE(std::isfinite(v.position.x + v.position.y + v.position.z));
}

TEST(MuzzleFlashColour, HsvSextantsAndTruncation) {
  struct Case {
    f32 hue, c, v;
    std::array<game::u8, 3> rgb;
  };
  // For hue 40 at half saturation, red is 1, blue 0.5 and green 0.5 + 0.5 x 40 / 60 = 0.833. Times
  // 255 that is 255, 127.5 and 212.5, with the fractions cut off. Hue -60 wraps round to 300,
  // which is magenta, and zero saturation gives grey whatever the hue.
  for (const Case& k : std::initializer_list<Case>{{0.0f, 1.0f, 1.0f, {255, 0, 0}},
                                                  {120.0f, 1.0f, 1.0f, {0, 255, 0}},
                                                  {240.0f, 1.0f, 1.0f, {0, 0, 255}},
                                                  {40.0f, 0.5f, 1.0f, {255, 212, 127}},
                                                  {-60.0f, 1.0f, 1.0f, {255, 0, 255}},
                                                  {300.0f, 0.0f, 0.5f, {127, 127, 127}}}) {
    const torvu::Color c = hsv_colour(k.hue, k.c, k.v);
    EXPECT_EQ((std::array<game::u8, 3>{c.r, c.g, c.b}), k.rgb) << k.hue;
    EXPECT_EQ(c.a, 255);
  }
}

TEST(MuzzleFlashRotation, TurnsPlusZOntoTheShot) {
  EXPECT_EQ(flash_rotation({0.0f, 0.0f, 1.0f}), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  // A zero direction has nothing to turn towards and keeps the identity.
  EXPECT_EQ(flash_rotation(glm::vec3(0.0f)), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  // The opposite direction gives a zero cross product and so no axis of its own; a half turn about
  // Y is the fixed choice. The scalar part comes first in the constructor.
  EXPECT_EQ(flash_rotation({0.0f, 0.0f, -3.0f}), glm::quat(0.0f, 0.0f, 1.0f, 0.0f));
  const glm::vec3 side = flash_rotation({1.0f, 0.0f, 0.0f}) * glm::vec3(0.0f, 0.0f, 1.0f);
  EXPECT_NEAR(glm::distance(side, glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-6f);
}

TEST(MuzzleFlashEffect, BuildsTheMeshAndLightAndRemovesThemWhenItsTimeIsUp) {
  BoxWorld world;
  const EffectTexture white = EffectTexture::new_embedded(
      *torvu::Texture::from_bytes(torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8, {255, 255, 255, 255}));
  // The shot goes along -Z, the half-turn case of flash_rotation.
  MuzzleFlash flash = launch_muzzle_flash(world.graph, {1.0f, 1.5f, 2.0f}, {0.0f, 0.0f, -1.0f},
                                          FlashParams{1.0f, 1.0f, 0.05f}, 77, white);
  ASSERT_TRUE(world.lives(flash.mesh_handle));
  ASSERT_TRUE(world.lives(flash.light_handle));
  const torvu::Node& mesh_node = world.graph[flash.mesh_handle];
  EXPECT_EQ(mesh_node.base().name().as_str(), "MuzzleFlash");
  const auto& mesh = *world.graph.try_get_as<torvu::Mesh>(flash.mesh_handle);
  // The core and the outer layer, one surface apiece.
  ASSERT_EQ(mesh.surfaces.get().size(), 2u);
  EXPECT_EQ(mesh.render_path.get(), torvu::RenderPath::Deferred);
  EXPECT_TRUE(surface_has_emission_texture(world.graph, flash.mesh_handle, 0));
  EXPECT_EQ(world.transform(flash.mesh_handle).rotation().get(), glm::quat(0.0f, 0.0f, 1.0f, 0.0f));
  const auto* light = world.graph.try_get_as<torvu::PointLight>(flash.light_handle);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->radius.get(), 5.0f);
  // Same point and tick, same flash.
  const MuzzleFlash again = launch_muzzle_flash(world.graph, {1.0f, 1.5f, 2.0f}, {0.0f, 0.0f, -1.0f},
                                                FlashParams{1.0f, 1.0f, 0.05f}, 77, white);
  // The second flash shares the graph with the first, so the seed may depend on the point and the
  // tick but not on what was built before.
  EXPECT_EQ(hash_mesh(world.graph, flash.mesh_handle), hash_mesh(world.graph, again.mesh_handle));

  // One sixteenth of a second, reached by two steps of one thirty-second. Floats hold these
  // exactly, so the second step lands on the duration itself and tests the boundary.
  flash.duration = 0.0625f;
  // Saved because the final step clears the handles in the flash, and the nodes could not be
  // looked up through it afterwards.
  const NodeHandle mesh_node_handle = flash.mesh_handle, light_node_handle = flash.light_handle;
  EXPECT_TRUE(step_muzzle_flash(world.graph, flash, 0.03125f));
  EXPECT_TRUE(world.lives(mesh_node_handle));
  EXPECT_FALSE(step_muzzle_flash(world.graph, flash, 0.03125f));  // age reaches the duration
  EXPECT_FALSE(world.lives(mesh_node_handle));
  EXPECT_FALSE(world.lives(light_node_handle));
  // Ending one flash leaves the nodes of another in place.
  EXPECT_TRUE(world.lives(again.mesh_handle));
  EXPECT_TRUE(flash.mesh_handle.is_none());
  EXPECT_TRUE(flash.light_handle.is_none());
}

TEST(MuzzleFlashEffect, FollowsItsNode) {
  BoxWorld world;
  const EffectTexture white = EffectTexture::new_embedded(
      *torvu::Texture::from_bytes(torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8, {255, 255, 255, 255}));
  torvu::TransformBuilder at;
  at.with_local_position({4.0f, 2.0f, 0.0f});
  const NodeHandle hand = torvu::PivotBuilder(torvu::BaseBuilder().with_local_transform(at.build())).build(world.graph);
  world.update();
  // Launched at the origin while the followed node is at (4, 2, 0), so the first step has a
  // visible jump to make.
  MuzzleFlash flash = launch_muzzle_flash(world.graph, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                                          FlashParams{1.0f, 1.0f, 0.05f}, 1, white, hand);
  EXPECT_TRUE(step_muzzle_flash(world.graph, flash, 0.01f));
  EXPECT_EQ(world.transform(flash.mesh_handle).position().get(), glm::vec3(4.0f, 2.0f, 0.0f));
  EXPECT_EQ(world.transform(flash.light_handle).position().get(), glm::vec3(4.0f, 2.0f, 0.0f));
  // The followed node going away leaves the flash where it was until its end.
  world.graph.remove_node(hand);
  EXPECT_TRUE(step_muzzle_flash(world.graph, flash, 0.01f));
  // The age is now 0.01 + 0.01 + 0.04 = 0.06, past the 0.05 of the parameters, so losing the
  // followed node does not keep the flash alive.
  EXPECT_FALSE(step_muzzle_flash(world.graph, flash, 0.04f));
}

// Where none was loaded, each flash and tracer makes its own white emission texture.
TEST(EmissionTexture, AWhiteTexelLinearlyFilteredAndANewOneEachCall) {
  const EffectTexture a = build_white_emission_texture();
  const EffectTexture b = build_white_emission_texture();
  // The texels are alike, so this compares which resource is held, not what is in it.
  EXPECT_NE(a.untyped, b.untyped);
  auto data = a.data_ref();
  EXPECT_EQ(data->bytes, (std::vector<game::u8>{255, 255, 255, 255}));
  EXPECT_EQ(data->minification_filter, torvu::TextureMinificationFilter::Linear);
  EXPECT_EQ(data->magnification_filter, torvu::TextureMagnificationFilter::Linear);
}

}  // namespace muzzle_flash_test
}  // namespace varlen::client
