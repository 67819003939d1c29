/*
 * Builds the scripted animation scenarios, mostly pairs of a moving walker and a watching
 * observer, and hands them out as one table of builders. A builder joins timed input frames with
 * seq and repeat, then passes them to scripted with a role, assertions and, for the pairs, a map.
 * Nothing here ties the two scripts of a pair together, so their tick counts are matched by hand
 * and the observer's has to be the longer one. Both halves of the pose pair read kPoseMatrix, so a
 * changed row alters the walker's moves and the observer's check together.
 */
#include <numbers>

#include "builders.hpp"

namespace varlen::client {
namespace anim_cpp {

using namespace scenario_builders;

// The pose matrix the observer checks, in order; the walker's script is derived from it.
constexpr ExpectedPose kPoseMatrix[] = {
    {"stand_idle_front", false, PitchBucket::Level, 0.0f, 18.0f},
    {"stand_look_up", false, PitchBucket::Up, 0.0f, 18.0f},
    {"stand_look_down", false, PitchBucket::Down, 0.0f, 18.0f},
    {"stand_turn_left45", false, PitchBucket::Level, 45.0f, 20.0f},
    {"stand_turn_right45", false, PitchBucket::Level, -45.0f, 20.0f},
    {"stand_turn_around", false, PitchBucket::Level, -160.0f, 45.0f},
    {"crouch_idle_front", true, PitchBucket::Level, 0.0f, 18.0f},
    {"crouch_look_up", true, PitchBucket::Up, 0.0f, 18.0f},
    {"crouch_look_down", true, PitchBucket::Down, 0.0f, 18.0f},
    {"crouch_turn_left45", true, PitchBucket::Level, 45.0f, 20.0f},
    {"crouch_turn_right45", true, PitchBucket::Level, -45.0f, 20.0f},
};

// The aim pitch the walker takes for a bucket, in radians.
constexpr f32 bucket_pitch(PitchBucket bucket) {
  switch (bucket) {
    case PitchBucket::Up: return -1.0f;
    case PitchBucket::Level: return 0.0f;
    case PitchBucket::Down: return 1.0f;
  }
  // Reached only by a value that matches no case above, which then aims level.
  return 0.0f;
}

// M: per pose one tick turning from the previous pose (0.002 rad a unit), then 345 ticks held.
Frames pose_steps() {
  constexpr f32 kPerUnit = 1.0f / 0.002f;
  Frames frames;
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
  for (const ExpectedPose& pose : kPoseMatrix) {
    // Turns are relative, so only the difference from the previous pose is sent. From
    // stand_turn_left45 to stand_turn_right45 that is -45 - 45 = -90 degrees, or -1.5708 rad,
    // which gives about -785.4 units.
    const f32 dx = (pose.yaw_off_deg - yaw) * (std::numbers::pi_v<f32> / 180.0f) / 0.002f;
    // Going from Up to Down is 1 - (-1) = 2 rad, about 1000 units; two rows in the same bucket
    // give 0.
    const f32 dy = (bucket_pitch(pose.pitch) - pitch) * kPerUnit;
    FrameSpec look = t(1);
    FrameSpec hold = t(345);
    // Both frames carry the crouch, so the stance changes on the turning tick and the hold keeps
    // it.
    if (pose.crouch) {
      look.crouch();
      hold.crouch();
    }
    // The first row needs no turn, but its one-tick frame is still pushed. That keeps a pose at
    // 346 ticks whatever its angles, and the eleven rows at 3806.
    if (dx != 0.0f || dy != 0.0f) look.turn(dx, dy);
    frames.push_back(look.frame());
    frames.push_back(hold.frame());
    // The next row is measured from here; without this update its turn would start from an
    // outdated pose and the walker would miss the angles in the table.
    yaw = pose.yaw_off_deg;
    pitch = bucket_pitch(pose.pitch);
  }
  return frames;
}

// The matrix ends at yaw -45 with level pitch and no turn back follows, so the closing walks begin
// from that heading. The whole script adds up to 4448 ticks.
TestScenario pose_matrix_walker() {
  return scripted("pose_matrix_walker", kShooter,
                  "Pose-matrix walker. Faces the observer then cycles the full look×stance matrix in place (idle / "
                  "look up / look down / turn L / turn R / turn around, standing and crouched) so the observer can "
                  "verify and screenshot every rendered enemy pose.",
                  seq({t(19).wait_play(), t(96).back(), pose_steps(), t(67).fwd(), t(48), t(67).back(), t(48),
                       t(67).left(), t(48), t(67).right(), t(115)}),
                  {a::Connected{}, a::IsAlive{}}, kNetcodeMap);
}
// Scripts 5779 ticks against the walker's 4448, a margin of 1331. A new table row costs 346, so
// three more would fit and a fourth would outlast the observer.
TestScenario pose_matrix_observer() {
  return scripted("pose_matrix_observer", kTarget,
                  "Pose-matrix observer. Stationary, faces the walker and asserts PoseMatrixCovered — every scripted "
                  "look×stance pose was rendered correctly on the remote character — while capturing one labelled "
                  "screenshot per pose, fired when the remote is observed to have settled into it.",
                  seq({t(19).wait_play(), t(5760)}),
                  {a::Connected{}, a::IsAlive{}, a::RemotePlayersObserved{1},
                   a::PoseMatrixCovered{{std::begin(kPoseMatrix), std::end(kPoseMatrix)}},
                   a::MaxAnimStateFlipsPerSec{3.0f}},
                  kNetcodeMap);
}
// The sideways legs balance: 115 ticks left, 230 right, 115 left. Of the two crouched half turns
// (1570.7963 * 0.002 = pi rad) the second undoes the first. The pitch steps of about +500, -1000
// and +500 units aim 1 rad down, 1 rad up and then level again.
TestScenario anim_showcase_walker() {
  return scripted("anim_showcase_walker", kShooter,
                  "Animation showcase (walker). Cycles forward / back / strafe-L / strafe-R / crouch-walk so the "
                  "observer captures screenshots of every locomotion direction plus the upper-body weapon hold.",
                  seq({t(19).wait_play(), t(153).back(), t(192), t(115).left(), t(57), t(230).right(), t(57),
                       t(115).left(), t(96), t(76).fwd(), t(57), t(96).back(), t(57), t(96).fwd().crouch(),
                       t(115).crouch(), t(1).crouch().turn(-1570.7963f, 0.0f), t(153).crouch(),
                       t(1).crouch().turn(1570.7963f, 0.0f), t(153).crouch(), t(76), t(1).turn(0.0f, 499.99997f),
                       t(115), t(1).turn(0.0f, -999.99994f), t(115), t(1).turn(0.0f, 499.99997f), t(115)}),
                  {a::Connected{}, a::IsAlive{}}, kNetcodeMap);
}
// Runs 2611 scripted ticks to the walker's 2263, so the closing pitch poses still fall inside its
// watch.
TestScenario anim_showcase_observer() {
  return scripted("anim_showcase_observer", kTarget,
                  "Animation showcase (observer). Stationary, faces the walker so screenshots from the four debug "
                  "cameras capture the walker's full locomotion cycle.",
                  seq({t(19).wait_play(), t(96).back(), t(2496)}),
                  {a::Connected{}, a::IsAlive{}, a::RemotePlayersObserved{1}}, kNetcodeMap);
}
// After the half turn the walker stands for 96 ticks, the same 96 in which the observer backs into
// place. Three retreats of 153 ticks follow, parted by two 28-tick stops; the last is outside the
// repeat so that it leads straight into the long hold.
TestScenario backpedal_spin_probe_walker() {
  return scripted("backpedal_spin_probe_walker", kShooter,
                  "Backpedal-flicker probe (walker). Faces the observer, then retreats straight backward at walk "
                  "speed with aim held fixed — travel is directly away from aim, the case that used to whip the torso "
                  "on the body-yaw ±180° target seam.",
                  seq({t(19).wait_play(), t(1).turn(-1570.7963f, 0.0f), t(96),
                       repeat(2, {t(153).back().walk(), t(28)}), t(153).back().walk(), t(1536)}),
                  {a::Connected{}, a::IsAlive{}}, kNetcodeMap);
}
// Starts with the same wait and half turn as the walker. Its 2228 ticks exceed the walker's 2167
// by only 61, so a longer retreat needs a longer hold here too.
TestScenario backpedal_spin_probe_observer() {
  return scripted("backpedal_spin_probe_observer", kTarget,
                  "Backpedal-flicker probe (observer). Stationary, faces the retreating walker; asserts the walker's "
                  "body-yaw barely oscillates (low wind) during the straight backpedal — the fix for 'bots flicker / "
                  "spin / waist winds up while backpedaling'.",
                  seq({t(19).wait_play(), t(1).turn(-1570.7963f, 0.0f), t(96).back(), t(2112)}),
                  {a::Connected{}, a::IsAlive{}, a::RemotePlayersObserved{1}, a::RemotePlayerMaxDrift{0.5f},
                   a::MaxRemoteBodyYawWindDeg{40.0f}},
                  kNetcodeMap);
}

// Single-player showcases.

TestScenario material_showcase() {
  // Each round backs off and comes forward for 576 ticks at the same walk speed, so the rounds
  // cover the same stretch. Ten rounds of 2688 ticks after the opening 576 make 27456, or 143 s at
  // 192 ticks a second.
  return scripted("material_showcase", kNoRole,
                  "PBR showcase: walk forward/backward between the Suzanne grid for ~2.5 minutes; highlights on "
                  "metallic row shift visibly as distance changes.",
                  seq({t(192), t(192).turn(0.0f, -0.35f), t(192),
                       repeat(10, {t(576).back().walk(), t(768), t(576).fwd().walk(), t(768)})}),
                  {a::Connected{}});
}
// In a jump round the turn of 0.8 over 133 ticks is undone by -0.8 over another 133, so the
// heading does not drift over the three rounds. Jump is released during both turning stretches.
TestScenario spread_ring_showcase() {
  return scripted("spread_ring_showcase", kNoRole,
                  "Visual ladder (idle/walk/run/bhop/idle) — screenshot the ring at every speed band",
                  seq({t(19).wait_play(), t(384), t(288).fwd().walk(), t(96), t(288).fwd(),
                       repeat(3, {t(9).fwd().jump(), t(133).fwd().turn(0.8f, 0.0f), t(9).fwd().jump(),
                                  t(9).fwd().jump(), t(133).fwd().turn(-0.8f, 0.0f), t(9).fwd().jump()}),
                       t(288)}),
                  {a::Connected{}});
}

// A name stands here and again inside its builder, so a rename has to touch both. The table holds
// function pointers, and no frames are built until an entry is called.
constexpr NamedBuilder kAnim[] = {
    {"spread_ring_showcase", &spread_ring_showcase},
    {"material_showcase", &material_showcase},
    {"anim_showcase_walker", &anim_showcase_walker},
    {"anim_showcase_observer", &anim_showcase_observer},
    {"backpedal_spin_probe_walker", &backpedal_spin_probe_walker},
    {"backpedal_spin_probe_observer", &backpedal_spin_probe_observer},
    {"pose_matrix_walker", &pose_matrix_walker},
    {"pose_matrix_observer", &pose_matrix_observer},
};

}  // namespace anim_cpp

// The span views an array with static storage, so it stays valid for the caller.
std::span<const NamedBuilder> anim_scenarios() { return anim_cpp::kAnim; }

}  // namespace varlen::client
