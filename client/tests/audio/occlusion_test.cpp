// Occlusion over real physics: walls of one merged map collider built in code.
#include "client/audio/occlusion.hpp"

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "game/scalars.hpp"
#include "torvu-impl/physics/cast.hpp"

namespace varlen::client {
namespace {

using game::f32;

using audio_test::FreshAudioGlobals;
using audio_test::WallScene;

f32 air(f32 d) { return 22000.0f * std::exp(-d / 30.0f); }

// A closed box of 0.3 m walls around `centre`, 4 m across.
void closed_box(WallScene& s, glm::vec3 centre) {
  const f32 h = 2.0f, t = 0.3f;
  for (int axis = 0; axis < 3; ++axis)
    for (f32 side : {-1.0f, 1.0f}) {
      glm::vec3 low = centre - glm::vec3(h), high = centre + glm::vec3(h);
      low[axis] = centre[axis] + side * h - (side > 0 ? t : 0.0f);
      high[axis] = centre[axis] + side * h + (side > 0 ? 0.0f : t);
      s.box(low, high);
    }
}

TEST(Occlusion, NearbyAndSkippedSoundsOnlyLoseHighsToAir) {
  FreshAudioGlobals g;
  WallScene s;
  s.box({-20, -20, 4.9f}, {20, 20, 5.1f});
  s.finish();
  EXPECT_EQ(compute_occlusion_params(s.graph, {0, 0, 0}, {0, 0, 0.2f}, false),
            (OcclusionParams{air(0.2f), 1.0f}));
  EXPECT_EQ(compute_occlusion_params(s.graph, {0, 0, 0}, {0, 0, 10}, true), (OcclusionParams{air(10), 1.0f}));
  audio_mix_globals().occlusion_bypass = true;
  EXPECT_EQ(compute_occlusion_params(s.graph, {0, 0, 0}, {0, 0, 30}, false),
            (OcclusionParams{22000.0f, 1.0f}));
}

TEST(Occlusion, AWallEndingBesideThePathIsHeardAroundItsEdge) {
  FreshAudioGlobals g;
  // The same wall across a horizontal and a vertical path, ending 1.2 m to one side.
  struct Case {
    glm::vec3 low, high, source;
  };
  for (const Case& c : {Case{{-20, -20, 4.99f}, {1.2f, 20, 5.01f}, {0, 0, 10}},
                        Case{{-20, 4.99f, -20}, {1.2f, 5.01f, 20}, {0, 10, 0}}}) {
    WallScene s;
    s.box(c.low, c.high);
    s.finish();
    const OcclusionParams p = compute_occlusion_params(s.graph, {0, 0, 0}, c.source, false);
    const f32 w = (2.0f * std::sqrt(25.0f + 1.3f * 1.3f) - 10.0f) / 1.6f;
    EXPECT_NEAR(w, 0.208f, 0.001f);
    EXPECT_NEAR(p.gain, std::pow(0.65f, w), 1e-4f);
    EXPECT_NEAR(p.gain, 0.914f, 0.001f);
    EXPECT_NEAR(p.cutoff_hz, air(10), 0.5f);  // the muffle (about 17 886 Hz) is above the air's
    EXPECT_NEAR(p.cutoff_hz, 15764.0f, 1.0f);
    // With a shorter detour length per wall the same detour reads as almost one wall.
    game::client_apply("snd_diffraction_meters_per_wall", w * 1.6f / 0.99f);
    const OcclusionParams nearly = compute_occlusion_params(s.graph, {0, 0, 0}, c.source, false);
    EXPECT_NEAR(nearly.cutoff_hz, 22000.0f - 19800.0f * 0.99f, 2.0f);
    game::reset_tunables_to_defaults();
  }
}

TEST(Occlusion, EverySurfaceOfAMergedColliderCounts) {
  FreshAudioGlobals g;
  WallScene s;
  closed_box(s, {0, 0, 10});
  s.box({-20, -20, 4}, {20, 20, 4.3f});  // a second wall in front of the listener
  s.finish();
  std::vector<torvu::Intersection> hits;
  EXPECT_EQ(count_surface_crossings(s.graph, {0, 0, 0}, {0, 0, 10}, hits), 4u);
  const OcclusionParams p = compute_occlusion_params(s.graph, {0, 0, 0}, {0, 0, 10}, false);
  EXPECT_NEAR(p.gain, 0.4225f, 1e-5f);
  EXPECT_FLOAT_EQ(p.cutoff_hz, 550.0f);

  WallScene deep;
  for (int i = 0; i < 4; ++i) deep.box({-20, -20, 2.0f + f32(i)}, {20, 20, 2.2f + f32(i)});
  deep.finish();
  const OcclusionParams four = compute_occlusion_params(deep.graph, {0, 0, 0}, {0, 0, 10}, false);
  EXPECT_FLOAT_EQ(four.cutoff_hz, 137.5f);
  EXPECT_NEAR(four.gain, std::pow(0.65f, 4.0f), 1e-5f);
}

TEST(Occlusion, ASolidBoxColliderCountsItsTwoFaces) {
  FreshAudioGlobals g;
  WallScene s;
  const auto body =
      torvu::RigidBodyBuilder(torvu::BaseBuilder().with_local_transform(
                                  torvu::TransformBuilder().with_local_position({0, 0, 5}).build()))
          .with_body_type(torvu::RigidBodyType::Static)
          .build(s.graph);
  const auto collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                            .with_shape(torvu::ColliderShape::cuboid(glm::vec3(20, 20, 0.2f)))
                            .build(s.graph);
  (void)s.graph.link_nodes(collider, body);
  s.update();
  std::vector<torvu::Intersection> hits;
  EXPECT_EQ(count_surface_crossings(s.graph, {0, 0, 0}, {0, 0, 10}, hits), 2u);
  EXPECT_FLOAT_EQ(compute_occlusion_params(s.graph, {0, 0, 0}, {0, 0, 10}, false).cutoff_hz, 1100.0f);
}

// The frame's memo answers a place it was asked about as the computation did then, and asks
// again once cleared.
TEST(Occlusion, TheMemoAnswersAPlaceOncePerFrame) {
  FreshAudioGlobals g;
  WallScene s;
  s.box({-20, -20, 4.99f}, {1.2f, 20, 5.01f});
  s.finish();
  OcclusionMemo memo;
  const glm::vec3 source{0, 0, 10};
  const OcclusionParams walled = compute_occlusion_params(s.graph, {0, 0, 0}, source, false);
  EXPECT_EQ(memo.get(s.graph, {0, 0, 0}, source, false), walled);
  EXPECT_EQ(memo.get(s.graph, {0, 0, 0}, source, true), compute_occlusion_params(s.graph, {0, 0, 0}, source, true));
  EXPECT_NE(memo.get(s.graph, {0, 0, 1}, source, false), walled) << "another listener is another place";

  // Later tunables are seen only after the frame's clear.
  game::client_apply("snd_diffraction_meters_per_wall", 0.5f);
  EXPECT_EQ(memo.get(s.graph, {0, 0, 0}, source, false), walled);
  memo.clear();
  EXPECT_NE(memo.get(s.graph, {0, 0, 0}, source, false), walled);
  game::reset_tunables_to_defaults();
}

}  // namespace
}  // namespace varlen::client
