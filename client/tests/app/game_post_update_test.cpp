#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "soldier_support.hpp"

namespace varlen::client {
namespace {

using app_test::SoldierRig;
using game::AnimationState;

bool same_rotation(glm::quat a, glm::quat b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-6f; }
bool unchanged(glm::quat a, glm::quat b) { return a == b || a == -b; }

TEST(PostUpdate, RecoilAndGripFollowTheWeaponInHand) {
  struct Case {
    WeaponType weapon;
    f32 recoil;  // the right arm's factor
    bool grip;
  };
  const Case cases[] = {
      {WeaponType::Knife, 0.0f, false}, {WeaponType::HE, 0.0f, false},    {WeaponType::Bomb, 0.0f, false},
      {WeaponType::Pistol, 0.18f, false}, {WeaponType::Rifle, 0.26f, true}, {WeaponType::SMG, 0.09f, true},
  };
  for (const Case& c : cases) {
    SoldierRig r;
    game::CharacterInstance& body = r.spawn(1, c.weapon);
    SoldierRig::hold_still(body);
    ASSERT_EQ(body.current_weapon_type, c.weapon);
    ASSERT_TRUE(body.grip_ik_chain);
    body.recoil_progress = 0.5f;
    body.recoil_jitter = 2.0f;
    const glm::quat arm = r.rotation(body.arm_bone);
    r.post_update();
    const glm::quat kicked = arm * glm::angleAxis(-c.recoil, glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(same_rotation(r.rotation(body.arm_bone), kicked)) << static_cast<int>(c.weapon);

    // The grip alone: the left hand goes onto the weapon, 30 cm ahead of a rifle's origin.
    SoldierRig g;
    game::CharacterInstance& held = g.spawn(1, c.weapon);
    SoldierRig::hold_still(held);
    const glm::quat upper = g.rotation(held.grip_ik_chain->upper_arm);
    g.post_update();
    EXPECT_EQ(!same_rotation(g.rotation(held.grip_ik_chain->upper_arm), upper), c.grip) << static_cast<int>(c.weapon);
  }
}

TEST(PostUpdate, TheSupportHandReachesTheGripOrStretchesTowardIt) {
  SoldierRig r;
  game::CharacterInstance& body = r.spawn(1, WeaponType::Rifle);
  SoldierRig::hold_still(body);
  const game::GripIkChain chain = *body.grip_ik_chain;
  const f32 reach = (chain.upper_arm_length + chain.forearm_length) * 0.999f;
  // Far ahead of the body: the arm straightens toward it.
  r.transform(body.weapon).set_position(r.transform(body.weapon).position().get() + glm::vec3(0.0f, 0.0f, 40.0f));
  r.refresh(body);
  const glm::vec3 target = r.world(body.weapon) +
                           game::foot_ik::world_rot_from((*r.graph().try_get_node(body.weapon))->base().global_transform()) *
                               glm::vec3(0.0f, 0.0f, -0.3f);
  r.post_update();
  r.refresh(body);
  const glm::vec3 shoulder = r.world(chain.upper_arm);
  const glm::vec3 hand = r.world(chain.hand);
  EXPECT_NEAR(glm::length(hand - shoulder), reach, 0.02f * reach);
  EXPECT_GT(glm::dot(glm::normalize(hand - shoulder), glm::normalize(target - shoulder)), 0.995f);
}

TEST(PostUpdate, NoGripWhenDualWieldingReloadingOrInTheAirAndTheAirReleasesTheFeet) {
  struct Case {
    const char* name;
    AnimationState state;
    u8 offhand;
    bool grip;
  };
  const Case cases[] = {
      {"standing", AnimationState::Idle, 255, true},
      {"dual wielding", AnimationState::Idle, static_cast<u8>(WeaponType::Pistol), false},
      {"reloading", AnimationState::Reloading, 255, false},
      {"jumping", AnimationState::Jumping, 255, false},
      {"defusing", AnimationState::Defusing, 255, false},
  };
  for (const Case& c : cases) {
    SoldierRig r;
    game::CharacterInstance& body = r.spawn(1, WeaponType::Rifle, glm::vec3(0.0f), c.offhand);
    SoldierRig::hold_still(body);
    ASSERT_EQ(body.weapon_l.is_none(), c.offhand >= 12) << c.name;
    body.current_animation = c.state;
    body.plant_l.world_lock = glm::vec3(1.0f);
    body.plant_r.world_lock = glm::vec3(2.0f);
    const glm::quat upper = r.rotation(body.grip_ik_chain->upper_arm);
    r.post_update();
    EXPECT_EQ(!same_rotation(r.rotation(body.grip_ik_chain->upper_arm), upper), c.grip) << c.name;
    if (c.state == AnimationState::Jumping) {
      EXPECT_FALSE(body.plant_l.world_lock) << c.name;
      EXPECT_FALSE(body.plant_r.world_lock) << c.name;
    }
  }
}

TEST(PostUpdate, HitReactionsKickFor28StepsAndNotFromAbove) {
  SoldierRig r;
  game::CharacterInstance& body = r.spawn(1, WeaponType::Knife);
  SoldierRig::hold_still(body);
  ASSERT_TRUE(body.hit_react_bones);
  // Without aim and look-at the kicked bones change only by the reaction.
  body.aim_twist_chain.reset();
  body.look_at_chain.reset();
  body.hit_react_state = {1.0f, glm::vec3(1.0f, 0.0f, 0.0f)};
  const NodeHandle head = body.hit_react_bones->head;
  for (int step = 1; step <= 30; ++step) {
    const glm::quat before = r.rotation(head);
    r.post_update();
    r.refresh(body);
    EXPECT_EQ(!unchanged(r.rotation(head), before), step <= 28) << "step " << step;
  }
  EXPECT_EQ(body.hit_react_state.progress, 0.0f);

  body.hit_react_state = {1.0f, glm::vec3(0.0f, -1.0f, 0.0f)};
  const glm::quat before = r.rotation(head);
  r.post_update();
  EXPECT_TRUE(unchanged(r.rotation(head), before)) << "straight from above";
  EXPECT_NEAR(body.hit_react_state.progress, 1.0f - 1.0f / 192.0f / 0.15f, 1e-6f);
}

TEST(PostUpdate, TheFirstStepRecordsThePoseTwiceAndTheSecondStartsTheBlend) {
  SoldierRig r;
  game::CharacterInstance& body = r.spawn(1, WeaponType::Knife);
  const game::BoneSnapshot& snap = body.bone_snapshot;
  r.post_update();
  ASSERT_FALSE(snap.bones.empty());
  EXPECT_EQ(snap.bones, game::enumerate_descendants(r.graph(), body.root));
  for (const auto* list : {&snap.prev_pos, &snap.curr_pos, &snap.prev_scale, &snap.curr_scale})
    EXPECT_EQ(list->size(), snap.bones.size());
  EXPECT_EQ(snap.prev_pos, snap.curr_pos);
  EXPECT_EQ(snap.prev_rot, snap.curr_rot);
  EXPECT_FALSE(snap.prev_time);
  const f64 first = *snap.curr_time;
  EXPECT_DOUBLE_EQ(first, std::chrono::duration<f64>(r.clock.fn()().time_since_epoch()).count());

  r.clock.advance(std::chrono::nanoseconds(5'208'333));
  r.transform(snap.bones[3]).set_position(glm::vec3(0.25f, 0.5f, 0.75f));
  r.post_update();
  EXPECT_EQ(snap.prev_time, first);
  EXPECT_GT(*snap.curr_time, first);
  EXPECT_EQ(snap.curr_pos[3], glm::vec3(0.25f, 0.5f, 0.75f));
  EXPECT_NE(snap.prev_pos[3], snap.curr_pos[3]);

  // Nothing at all before the record is initialised or without a scene.
  SoldierRig idle;
  game::CharacterInstance& other = idle.spawn(1, WeaponType::Knife);
  idle.game.initialized = false;
  idle.post_update();
  EXPECT_TRUE(other.bone_snapshot.bones.empty());
}

// A slow frame's catch-up steps show nothing: a body is posed (its machine node kept off, so that
// the scene's update does not pose it on every step either) and recorded on the first step after
// each draw, for the time of the steps since.
TEST(PostUpdate, ABodyIsPosedOncePerDrawnFrameForTheTimeOwed) {
  SoldierRig r;
  game::CharacterInstance& body = r.spawn(1, WeaponType::Knife);
  const auto machine_on = [&] { return r.graph()[body.absm].base().is_enabled(); };
  ASSERT_TRUE(machine_on());
  const game::BoneSnapshot& snap = body.bone_snapshot;
  r.game.frame_stats.frames_drawn = 1;
  r.post_update();
  EXPECT_FALSE(machine_on());
  const f64 posed = *snap.curr_time;
  body.hit_react_state = {1.0f, glm::vec3(1.0f, 0.0f, 0.0f)};
  for (int step = 2; step <= 4; ++step) {
    r.clock.advance(std::chrono::nanoseconds(5'208'333));
    r.post_update();
  }
  EXPECT_EQ(*snap.curr_time, posed) << "not recorded again before the next draw";
  EXPECT_EQ(body.hit_react_state.progress, 1.0f);
  r.game.frame_stats.frames_drawn = 2;
  r.clock.advance(std::chrono::nanoseconds(5'208'333));
  r.post_update();
  EXPECT_GT(*snap.curr_time, posed);
  EXPECT_EQ(snap.prev_time, posed);
  EXPECT_NEAR(body.hit_react_state.progress, 1.0f - 4.0f / 192.0f / 0.15f, 1e-5f) << "four steps' time";
  EXPECT_FALSE(machine_on());
}

// A crowd's far body out of view shows nothing: it keeps the pose last shown (no pose, recoil,
// hit kick or blend) while its time runs on, and is posed again for all of that time on the first
// frame it is in view. A far body in view is posed on one such frame in two.
TEST(PostUpdate, AFarBodyOutOfViewKeepsItsPoseUntilItIsInView) {
  SoldierRig r;
  game::CharacterInstance& body = r.spawn(1, WeaponType::Rifle);
  body.body_drawing = game::BodyDrawing::Far;
  const game::BoneSnapshot& snap = body.bone_snapshot;
  // Frames three steps long: a far body is posed on one in two.
  constexpr f32 kFrame = 3.0f / 192.0f;
  const auto frame = [&] {
    ++r.game.frame_stats.frames_drawn;
    r.clock.advance(std::chrono::nanoseconds(15'625'000));
    r.post_update(kFrame);
    r.before_rendering();
  };
  for (int i = 0; i < 4; ++i) frame();
  ASSERT_TRUE(snap.prev_time);
  const f64 seen = *snap.curr_time;
  frame();
  frame();
  EXPECT_GT(*snap.curr_time, seen) << "in view, posed on one frame in two";

  body.in_view = false;
  body.recoil_progress = 0.5f;
  body.recoil_jitter = 2.0f;
  body.hit_react_state = {1.0f, glm::vec3(1.0f, 0.0f, 0.0f)};
  const f64 last = *snap.curr_time;
  // The frame before may have left its time owed, posing it on the next.
  const f32 owed_before = body.far_pose_time;
  std::vector<glm::quat> shown;
  for (const NodeHandle bone : snap.bones) shown.push_back(r.rotation(bone));
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(*snap.curr_time, last);
  for (usize i = 0; i < snap.bones.size(); ++i)
    EXPECT_TRUE(unchanged(r.rotation(snap.bones[i]), shown[i])) << "bone " << i;
  EXPECT_NEAR(body.far_pose_time, owed_before + 4.0f * kFrame, 1e-5f) << "owed";
  EXPECT_NEAR(body.hit_react_state.progress, 1.0f - 4.0f * kFrame / 0.15f, 1e-5f) << "the reaction's time runs";

  body.in_view = true;
  frame();
  EXPECT_GT(*snap.curr_time, last);
  EXPECT_EQ(body.far_pose_time, 0.0f) << "the time owed taken";
}

// Slow frames pose a far body on one in two and a tiny one (a few pixels tall) on one in four,
// for the time of all of them; a body drawn whole on each in view, and as a far body is out of
// view (its coarse shadow alone seen) or small on the screen.
TEST(PostUpdate, SlowFramesPoseAFarBodyOnOneInTwoAndATinyOneOnOneInFour) {
  struct Case {
    game::BodyDrawing drawing;
    int posed;  // of 12 frames
    bool in_view = true;
    bool half_rate = false;
  };
  for (const Case c : {Case{game::BodyDrawing::Far, 6}, Case{game::BodyDrawing::Tiny, 3},
                       Case{game::BodyDrawing::WholeWithFarShadow, 12},
                       Case{game::BodyDrawing::WholeWithFarShadow, 6, false},
                       Case{game::BodyDrawing::WholeWithFarShadow, 6, true, true}}) {
    SCOPED_TRACE(static_cast<int>(c.drawing) * 4 + (c.in_view ? 1 : 0) + (c.half_rate ? 2 : 0));
    SoldierRig r;
    game::CharacterInstance& body = r.spawn(1, WeaponType::Rifle);
    body.body_drawing = c.drawing;
    body.in_view = c.in_view;
    body.half_rate_pose = c.half_rate;
    const game::BoneSnapshot& snap = body.bone_snapshot;
    int posed = 0;
    std::optional<f64> last;
    std::vector<f32> owed;
    for (int i = 0; i < 12; ++i) {
      ++r.game.frame_stats.frames_drawn;
      r.clock.advance(std::chrono::nanoseconds(15'625'000));
      const f32 waiting = body.far_pose_time + 3.0f / 192.0f;
      r.post_update(3.0f / 192.0f);
      if (snap.curr_time != last) {
        ++posed;
        owed.push_back(waiting);
      }
      last = snap.curr_time;
    }
    EXPECT_EQ(posed, c.posed);
    if (c.drawing == game::BodyDrawing::Tiny) {
      for (usize i = 1; i < owed.size(); ++i) EXPECT_NEAR(owed[i], 12.0f / 192.0f, 1e-5f) << "four frames' time";
    } else if (c.drawing == game::BodyDrawing::Far || !c.in_view || c.half_rate) {
      for (usize i = 1; i < owed.size(); ++i) EXPECT_NEAR(owed[i], 6.0f / 192.0f, 1e-5f) << "two frames' time";
    }
  }
}

// A host's bot shows its world to nobody: no recoil, grip or pose record for its characters.
TEST(PostUpdate, ACharacterNobodySeesIsNeitherPosedNorRecorded) {
  SoldierRig r;
  r.game.presents_characters = false;
  game::CharacterInstance& body = r.spawn(1, WeaponType::Rifle);
  body.recoil_progress = 0.5f;
  body.recoil_jitter = 2.0f;
  const glm::quat arm = r.rotation(body.arm_bone);
  const glm::quat upper = r.rotation(body.grip_ik_chain->upper_arm);
  r.post_update();
  EXPECT_TRUE(unchanged(r.rotation(body.arm_bone), arm));
  EXPECT_TRUE(unchanged(r.rotation(body.grip_ik_chain->upper_arm), upper));
  EXPECT_TRUE(body.bone_snapshot.bones.empty());
}

}  // namespace
}  // namespace varlen::client
