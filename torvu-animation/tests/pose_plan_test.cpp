#include "torvu-animation/pose_plan.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "machine/machine_test_support.hpp"

namespace torvu::pose_plan_test {
namespace {

using namespace animation_detail;
using machine_testing::bones_clip;
using machine_testing::H;
using machine_testing::pose_bits;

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
