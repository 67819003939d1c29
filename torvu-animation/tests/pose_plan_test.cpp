#include "torvu-animation/pose_plan.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "machine/machine_test_support.hpp"

namespace torvu::pose_plan_test {
namespace {

using namespace animation_detail;
using machine_testing::bones_clip;
using machine_testing::H;
using machine_testing::pose_bits;
using machine_testing::value_bits;

// A small generator of its own, so that the cases are the same with every standard library.
struct Draws {
  u64 state = 0x9e3779b97f4a7c15ULL;
  f32 unit() {  // in [0, 1)
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<f32>(state >> 40) / static_cast<f32>(1 << 24);
  }
  f32 between(f32 lo, f32 hi) { return lo + (hi - lo) * unit(); }
};

std::array<u32, 4> bits_of(const glm::quat& q) { return std::bit_cast<std::array<u32, 4>>(q); }

// A sample of the box as a track gives it: the corner's components normalised.
glm::quat sample_of(const glm::vec4& v) {
  const f32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
  return glm::quat(v.w / length, v.x / length, v.y / length, v.z / length);
}

// Whatever side a run's last range is judged to lie on, the rotation the run leaves is, bit for
// bit, what blending each corner of that range in at weight 0 gives: also for ranges whose dot
// products with the rotation come within a hair of the margin, on either side, and points.
TEST(ZeroRunRotation, ASideTakenFromTheRangeIsTheSideOfEverySampleInIt) {
  Draws draw;
  int applied = 0;
  int by_sample = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    glm::vec4 c;
    for (int i = 0; i < 4; ++i) c[i] = (draw.unit() < 0.5f ? -1.0f : 1.0f) * draw.between(0.05f, 1.0f);
    const glm::quat q = sample_of(c);
    // A direction across q, then moved towards (or away from) it by a hair of a size drawn over
    // many orders of magnitude.
    glm::vec4 across;
    for (int i = 0; i < 4; ++i) across[i] = draw.between(-1.0f, 1.0f);
    const glm::vec4 qv(q.x, q.y, q.z, q.w);
    across -= qv * glm::dot(across, qv);
    const f32 hair = (draw.unit() < 0.5f ? -1.0f : 1.0f) * std::pow(10.0f, draw.between(-9.0f, -2.0f));
    const f32 scale = draw.between(0.2f, 3.0f);
    const glm::vec4 centre = (across + qv * hair) * scale;
    const f32 width = draw.unit() < 0.3f ? 0.0f : std::pow(10.0f, draw.between(-6.0f, -2.0f));
    TrackFacts facts;
    facts.variant = 4;
    facts.bounded = true;
    facts.lo = centre - glm::vec4(width);
    facts.hi = centre + glm::vec4(width);
    facts.margin = box_margin(facts.lo, facts.hi);
    const u32 count = 1 + static_cast<u32>(draw.unit() * 4.0f);
    glm::quat got = q;
    const ZeroRunRotation done = apply_zero_run_to_rotation(got, facts, count);
    ASSERT_NE(done, ZeroRunRotation::Refused) << trial;
    if (done == ZeroRunRotation::Applied) ++applied;
    for (u32 corner = 0; corner < 16; ++corner) {
      glm::vec4 v;
      for (int i = 0; i < 4; ++i) v[i] = (corner >> i & 1u) != 0 ? facts.hi[i] : facts.lo[i];
      const glm::quat sample = sample_of(v);
      glm::quat expected = q;
      for (u32 k = 0; k < count; ++k) expected = nlerp_shortest(expected, sample, 0.0f);
      if (done == ZeroRunRotation::Applied) {
        EXPECT_EQ(bits_of(got), bits_of(expected)) << trial << " corner " << corner;
        continue;
      }
      glm::quat finished = q;
      if (!finish_zero_run_rotation(finished, sample, count)) continue;
      ++by_sample;
      EXPECT_EQ(bits_of(finished), bits_of(expected)) << trial << " corner " << corner;
    }
  }
  // Both ways out are taken many times over.
  EXPECT_GT(applied, 500);
  EXPECT_GT(by_sample, 500);
}

// Rotations a run cannot be told from a range: any component zero, too small to survive
// normalising, or not finite, or a length too far from a unit's.
TEST(ZeroRunRotation, RotationsWithZerosOrOffTheUnitSphereAreRefused) {
  TrackFacts facts;
  facts.variant = 4;
  facts.bounded = true;
  facts.lo = glm::vec4(0.4f);
  facts.hi = glm::vec4(0.6f);
  facts.margin = box_margin(facts.lo, facts.hi);
  const f32 tiny = std::numeric_limits<f32>::denorm_min();
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  const struct {
    glm::vec4 c;  // x, y, z, w
    bool refused;
  } cases[] = {
      {{0.5f, 0.5f, 0.5f, 0.5f}, false},       {{-0.5f, -0.5f, -0.5f, -0.5f}, false},
      {{0.0f, 0.5f, 0.5f, 0.70710678f}, true}, {{0.5f, -0.0f, 0.5f, 0.70710678f}, true},
      {{0.5f, 0.5f, tiny, 0.70710678f}, true}, {{0.5f, 0.5f, 0.70710678f, nan}, true},
      {{inf, 0.5f, 0.5f, 0.5f}, true},         {{0.5f, 0.5f, 0.5f, 0.51f}, true},
  };
  for (const auto& row : cases) {
    glm::quat q(row.c.w, row.c.x, row.c.y, row.c.z);
    const std::array<u32, 4> before = bits_of(q);
    const ZeroRunRotation done = apply_zero_run_to_rotation(q, facts, 3);
    EXPECT_EQ(done == ZeroRunRotation::Refused, row.refused) << row.c.x << " " << row.c.y << " " << row.c.z;
    if (done == ZeroRunRotation::Refused) {
      EXPECT_EQ(bits_of(q), before);
    }
  }
}

// A rotation track with keys at `locations`, its components' values drawn (W away from zero, so
// that its range is bounded), some of them held to the next key.
TrackDataContainer drawn_rotation(Draws& draw, std::span<const f32> locations, bool some_constant) {
  TrackDataContainer track(TrackValueKind::UnitQuaternion);
  for (usize c = 0; c < 4; ++c) {
    std::vector<CurveKey> keys;
    for (const f32 at : locations) {
      const bool held = some_constant && draw.unit() < 0.4f;
      const f32 value = c == 3 ? draw.between(0.5f, 1.0f) : draw.between(-1.0f, 1.0f);
      keys.emplace_back(at, value, held ? CurveKeyKind::constant() : CurveKeyKind::linear());
    }
    track.set_curve(c, Curve(std::move(keys)));
  }
  return track;
}

// The rotation sampler gives what the packed fetch gives, bit for bit, and leaves the search
// hint as it does: for tracks sampled one after another at one time (sharing the hint and the
// span's fraction), with key locations shared or not, linear or held components, and times
// before, on, between and past the keys.
TEST(PackedRotation, SamplesAreWhatThePackedFetchGives) {
  Draws draw;
  const std::vector<f32> even = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  const std::vector<f32> uneven = {0.0f, 0.1f, 0.1f, 0.6f, 1.0f};
  const std::vector<f32> single = {0.3f};
  std::vector<TrackDataContainer> tracks;
  for (int i = 0; i < 3; ++i) tracks.push_back(drawn_rotation(draw, even, false));
  tracks.push_back(drawn_rotation(draw, uneven, true));
  tracks.push_back(drawn_rotation(draw, even, true));
  tracks.push_back(drawn_rotation(draw, single, false));
  tracks.push_back(drawn_rotation(draw, even, false));
  std::vector<f32> packed;
  std::vector<TrackFacts> facts;
  for (const TrackDataContainer& track : tracks) {
    facts.push_back(track_facts(track, packed));
    ASSERT_TRUE(packed_rotation(facts.back()));
  }
  // Other kinds, rotations without packed keys and rotations whose range holds a zero length go
  // the general way.
  TrackDataContainer euler(TrackValueKind::UnitQuaternionEuler);
  for (usize c = 0; c < 3; ++c) euler.set_curve(c, tracks[0].curves[c]);
  TrackDataContainer cubic = tracks[0];
  cubic.curves[1].keys_mut()[1].kind = CurveKeyKind::cubic(0.5f, -1.0f);
  TrackDataContainer vector(TrackValueKind::Vector4);
  vector.curves = tracks[0].curves;
  TrackDataContainer through_zero = tracks[0];
  for (Curve& curve : through_zero.curves) curve.keys_mut()[2].value = 0.0f;
  for (const TrackDataContainer* other : {&euler, &cubic, &vector, &through_zero}) {
    std::vector<f32> scratch;
    EXPECT_FALSE(packed_rotation(track_facts(*other, scratch)));
  }
  std::vector<f32> times = {
      -1.0f, 0.0f, 0.05f, 0.1f, 0.3f, 0.5f, 0.61f, 0.999f, 1.0f, 2.0f, std::numeric_limits<f32>::quiet_NaN()};
  for (int i = 0; i < 40; ++i) times.push_back(draw.between(0.0f, 1.0f));
  for (const f32 time : times) {
    for (const usize first_hint : {usize{0}, usize{2}, usize{4}, usize{99}}) {
      usize theirs_hint = first_hint;
      usize mine_hint = first_hint;
      SpanFraction fraction;
      for (usize t = 0; t < tracks.size(); ++t) {
        const f32* keys = packed.data() + facts[t].packed_at;
        const std::optional<TrackValue> theirs = TrackDataContainer::fetch_packed(
            TrackValueKind::UnitQuaternion, keys, facts[t].packed_keys, time, &theirs_hint);
        ASSERT_TRUE(theirs);
        const glm::quat mine = sample_packed_rotation(keys, facts[t].packed_keys, time, mine_hint, fraction);
        EXPECT_EQ(value_bits(*theirs), value_bits(TrackValue(mine))) << time << " track " << t;
        EXPECT_EQ(theirs_hint, mine_hint) << time << " track " << t;
      }
    }
  }
}

// What a tick's pose holds: every enabled track sampled on its own, in the order of the list.
AnimationPose<H> sampled_alone(const Animation<H>& animation, f32 time) {
  AnimationPose<H> pose;
  for_each_track(animation.tracks_data, [&](const Track& track) {
    const auto binding = animation.track_bindings.find(track.id);
    if (binding == animation.track_bindings.end() || !binding->second.enabled) return;
    if (const std::optional<TrackValue> value = track.frames.fetch(time))
      pose.add_bound_value(binding->second.target, BoundValue{track.binding, *value});
  });
  return pose;
}

// A pose made again from the same plan overwrites its values in place; whatever else was written
// into it in between (an object's values handed out and rebound, another clip's pose with fewer
// bones, an edit of the track list, a disabled track, every node pose removed) it holds exactly
// what sampling every track gives.
TEST(MakePose, PosesMadeAgainFromOnePlanHoldWhatSamplingEveryTrackGives) {
  const CurveKeyKind lin = CurveKeyKind::linear();
  Animation<H> walk = bones_clip(0.95f, 2.0f, lin, true, 0.04f);
  Animation<H> other = bones_clip(0.9f, -1.0f, lin);
  walk.tick(0.0f);
  other.tick(0.0f);
  AnimationPose<H> out;
  for (int step = 0; step < 13; ++step) {
    switch (step) {
      case 3:
        // A pose with the first three of the clip's four bones, made twice over: the second one
        // is made in place and has no fourth bone either.
        for (int again = 0; again < 2; ++again) {
          (void)make_pose(*other.pose_sample(), out);
          EXPECT_EQ(out, sampled_alone(other, other.pose_sample()->time)) << again;
        }
        break;
      case 5: {
        auto list = walk.tracks_data.data_ref();
        list->tracks[2].frames.set_curve(1, Curve({CurveKey(0.0f, 0.5f, lin), CurveKey(1.0f, -0.5f, lin)}));
        list->touch();
        break;
      }
      case 7:
        out.poses_mut()[1].values.values[0].binding = ValueBinding::scale();
        break;
      case 9:
        walk.track_bindings.begin()->second.enabled = false;
        break;
      case 11:
        out.remove_nodes_if([](H) { return true; });
        break;
      default:
        break;
    }
    walk.tick(0.07f);
    const PoseSample<H>& sample = *walk.pose_sample();
    (void)make_pose(sample, out);
    const AnimationPose<H> expected = sampled_alone(walk, sample.time);
    EXPECT_EQ(pose_bits(out), pose_bits(expected)) << step;
    // Both ways round: the second finds every object through the pose's own table.
    EXPECT_EQ(out, expected) << step;
    EXPECT_EQ(expected, out) << step;
  }
}

}  // namespace
}  // namespace torvu::pose_plan_test
