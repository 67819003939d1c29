// The room probe over real physics: rooms built in code from one merged concrete collider, and
// the generated test_reverb map's rooms of growing size.
#include "client/audio/room_estimator.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_support.hpp"
#include "shipped_map_support.hpp"
#include "client/audio/bus_tree.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/effect.hpp"

namespace varlen::client {
namespace {

using audio_test::WallScene;

constexpr glm::vec3 kUp{0, 1, 0};
constexpr glm::vec3 kLookZ{0, 0, 1};

SurfaceColliders concrete(const WallScene& s) { return {{s.collider, game::SurfaceMaterial::Concrete}}; }

ReverbParams probe(const WallScene& s, glm::vec3 at, glm::vec3 look, const SurfaceColliders& materials) {
  std::vector<torvu::Intersection> hits;
  return probe_room(s.graph, materials, at, listener_side(kUp, look), hits);
}

// A closed box of 0.3 m walls, `size` across, centred on `centre`.
void closed_box(WallScene& s, glm::vec3 centre, f32 size) {
  const f32 h = size / 2, t = 0.3f;
  for (int axis = 0; axis < 3; ++axis)
    for (f32 side : {-1.0f, 1.0f}) {
      glm::vec3 low = centre - glm::vec3(h + t), high = centre + glm::vec3(h + t);
      low[axis] = side > 0 ? centre[axis] + h : centre[axis] - h - t;
      high[axis] = side > 0 ? centre[axis] + h + t : centre[axis] - h;
      s.box(low, high);
    }
}

TEST(RoomEstimator, TheProbeTableHasNineUpperEightLevelAndNineLowerRays) {
  int upper = 0, level = 0, lower = 0;
  for (const glm::vec3 d : kRoomProbeDirections) (d.y > 0.5f ? upper : std::abs(d.y) < 0.5f ? level : lower)++;
  EXPECT_EQ(upper, 9);
  EXPECT_EQ(level, 8);
  EXPECT_EQ(lower, 9);
  EXPECT_EQ(listener_side({0, 1, 0}, {0, 1, 0}), glm::vec3(1, 0, 0)) << "a degenerate camera";
}

TEST(RoomEstimator, AClosedConcreteCubeIsFullyEnclosedAndBalanced) {
  WallScene s;
  closed_box(s, {0, 0, 0}, 4.0f);
  s.finish();
  const ReverbParams p = probe(s, {0, 0, 0}, kLookZ, concrete(s));
  // Level rays hit at 2 m (axes) and 2√2 m (diagonals), upper ones at 2, 2√2 and 2√3 m; concrete
  // blends to mid 0.02 and high 0.04.
  const f32 horiz_mean = (4 * 2.0f + 4 * 2.0f * std::sqrt(2.0f)) / 8;
  const f32 upper_mean = (2.0f + 4 * 2.0f * std::sqrt(2.0f) + 4 * 2.0f * std::sqrt(3.0f)) / 9;
  EXPECT_GT(p.wet_l, 0.0f);
  EXPECT_FLOAT_EQ(p.wet_l, p.wet_r);
  EXPECT_FLOAT_EQ(p.early_wet_l, p.early_wet_r);
  // enc 1 and conf 1: decay_mult = 0.1 / 0.02 and the tail from the level mean alone.
  const f32 x = horiz_mean * 0.12f * 5.0f;
  EXPECT_NEAR(p.decay_time, 3.5f * std::tanh(std::pow(x * x * x * x + std::pow(0.15f, 4.0f), 0.25f) / 3.5f),
              0.01f);
  EXPECT_NEAR(p.fc, (0.09f / (1 + std::pow(horiz_mean / 35, 2.0f)) + 0.09f) * (1 - 0.5f * 0.04f), 0.001f);
  EXPECT_NEAR(p.pre_delay_samples, 2 * upper_mean / 343 * 44100, 2.0f) << "the upper rays' mean distance";
  // Without materials the same room reads as the neutral 0.1 absorber: a shorter tail.
  const ReverbParams untagged = probe(s, {0, 0, 0}, kLookZ, {});
  EXPECT_LT(untagged.decay_time, p.decay_time);
}

TEST(RoomEstimator, AWallOnTheRightIsHeardOnTheRightUntilTheListenerTurns) {
  WallScene s;
  s.box({-40, -0.2f, -40}, {40, 0, 40});  // a floor keeps the far rays from changing sides
  // Looking along +Z with +Y up, the right is up × look = +X.
  s.box({3, 0, -20}, {3.3f, 6, 20});
  s.finish();
  const ReverbParams ahead = probe(s, {0, 1.5f, 0}, kLookZ, concrete(s));
  EXPECT_GT(ahead.wet_r, ahead.wet_l);
  EXPECT_GT(ahead.early_wet_r, ahead.early_wet_l);
  const ReverbParams turned = probe(s, {0, 1.5f, 0}, -kLookZ, concrete(s));
  EXPECT_FLOAT_EQ(turned.wet_l, ahead.wet_r);
  EXPECT_FLOAT_EQ(turned.wet_r, ahead.wet_l);
  EXPECT_FLOAT_EQ(turned.early_wet_l, ahead.early_wet_r);
}

TEST(RoomEstimator, OpenGroundAndAFloorOnly) {
  WallScene empty;
  empty.box({500, 500, 500}, {501, 501, 501});  // nothing within 200 m
  empty.finish();
  const ReverbParams open = probe(empty, {0, 0, 0}, kLookZ, concrete(empty));
  EXPECT_EQ(open.wet_l, 0.0f);
  EXPECT_EQ(open.wet_r, 0.0f);
  EXPECT_NEAR(open.decay_time, 0.15f, 0.001f);
  EXPECT_EQ(open.pre_delay_samples, 20000.0f);

  WallScene floor;
  floor.box({-500, -1, -500}, {500, 0, 500});
  floor.finish();
  const ReverbParams p = probe(floor, {0, 1.5f, 0}, kLookZ, concrete(floor));
  EXPECT_EQ(p.wet_l, 0.0f) << "no level ray hits";
  EXPECT_NEAR(p.pre_delay_samples, 2 * 1.5f / 343 * 44100, 0.5f) << "the floor is the nearest hit";
}

TEST(RoomEstimator, UpdateProbesEveryFiftiethOfASecondAndSmoothsIntoTheReverb) {
  audio_test::FreshAudioGlobals globals;
  WallScene s;
  closed_box(s, {0, 0, 0}, 4.0f);
  s.finish();
  RoomEstimator estimator;
  // A frame of 1/15 s or more moves all the way.
  estimator.update(s.graph, concrete(s), {0, 0, 0}, kUp, kLookZ, 1.0f / 15.0f);
  EXPECT_FLOAT_EQ(estimator.update_timer, kRoomProbeInterval);
  EXPECT_EQ(estimator.current, estimator.target);
  const ReverbParams settled = estimator.current;
  // A short frame keeps the old target and moves 15 × dt of the way.
  estimator.target.wet_l = 1.0f;
  estimator.update(s.graph, concrete(s), {0, 0, 0}, kUp, kLookZ, 0.01f);
  EXPECT_FLOAT_EQ(estimator.current.wet_l, settled.wet_l + (1.0f - settled.wet_l) * 0.15f);
  EXPECT_NE(RoomEstimator{}.debug().find("RoomEstimator { update_timer: 0.0, current: ReverbParams {"),
            std::string::npos);

  // Read back from the real effect: levels clamped, the pre-delay whole and limited.
  torvu::sound::AudioBusGraph buses;
  build_client_bus_tree(buses);
  ReverbParams wild = estimator.current;
  wild.wet_l = 3.0f;
  wild.early_wet_r = -1.0f;
  wild.decay_time = 0.0f;
  wild.pre_delay_samples = 123.9f;
  apply_reverb(wild, buses);
  const auto& reverb = std::get<torvu::sound::StereoReverb>(buses.try_get_bus(buses.find_bus("Reverb"))->effects.front().value);
  EXPECT_EQ(reverb.wet_l, 1.0f);
  EXPECT_EQ(reverb.wet_r, wild.wet_r);
  EXPECT_EQ(reverb.early_wet_r, 0.0f);
  EXPECT_EQ(reverb.decay_time_l, 0.01f);
  EXPECT_EQ(reverb.decay_time_r, 0.01f);
  EXPECT_EQ(reverb.fc, wild.fc);
  EXPECT_EQ(reverb.pre_delay_samples, 123u);
  wild.pre_delay_samples = NAN;
  apply_reverb(wild, buses);
  EXPECT_EQ(reverb.pre_delay_samples, 0u);
  wild.pre_delay_samples = 1e9f;
  apply_reverb(wild, buses);
  EXPECT_EQ(reverb.pre_delay_samples, 20000u);
  // Without a "Reverb" bus nothing happens.
  torvu::sound::AudioBusGraph bare;
  apply_reverb(wild, bare);
}

TEST(RoomEstimator, OnTheReverbTestMapTheTailAndPreDelayGrowWithTheRoom) {
  audio_test::ShippedMapScene map("_tests/test_reverb");
  const SurfaceColliders materials = map.materials();
  // Ear height in each room, off the line of the doorways (which would let the level rays run out
  // of the building). The small room is wood, the others concrete: its tail is not compared.
  struct Room {
    const char* name;
    glm::vec3 at;
    bool concrete;
  };
  const Room rooms[] = {{"tiny", {0, 1.7f, 1.2f}, true},
                        {"small", {6, 1.7f, 1.5f}, false},
                        {"medium", {17, 1.7f, 2.0f}, true},
                        {"large", {37, 1.7f, 3.0f}, true}};
  std::vector<torvu::Intersection> hits;
  f32 last_decay = 0.0f, last_pre_delay = 0.0f, last_wet = 0.0f;
  for (const Room& room : rooms) {
    const ReverbParams p = probe_room(map.scene.graph, materials, room.at, listener_side(kUp, {1, 0, 0}), hits);
    if (room.concrete) {
      EXPECT_GT(p.decay_time, last_decay) << room.name;
      last_decay = p.decay_time;
    }
    EXPECT_GT(p.pre_delay_samples, last_pre_delay) << room.name << ": a higher roof";
    EXPECT_GT(p.wet_l + p.wet_r, 0.0f) << room.name;
    last_pre_delay = p.pre_delay_samples;
    last_wet = p.wet_l + p.wet_r;
  }
  const ReverbParams outdoors = probe_room(map.scene.graph, materials, {75, 1.7f, 0}, listener_side(kUp, {1, 0, 0}), hits);
  EXPECT_LE(outdoors.pre_delay_samples, 2 * 1.7f / 343 * 44100 + 1) << "no roof: the floor is the path";
  EXPECT_LT(outdoors.wet_l + outdoors.wet_r, last_wet);
}

}  // namespace
}  // namespace varlen::client
