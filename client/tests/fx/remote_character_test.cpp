/*
 * Tests what turns a remote player's state into what is seen: aim angles from the view rotation, a
 * steadied grounded flag, the animation state, and how far a weapon draws back from a wall. Most
 * of it is plain functions whose memory, such as a timer or the previous state, is passed in by
 * the caller, so the tests drive it frame by frame with no scene. The weapon tests build a real
 * character and a wall, then call the pullback update, which casts a ray from the hand and moves
 * the weapon. Small helpers for arrow rotation and angle wrapping close the file.
 */
#include "client/fx/remote_character.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/character/character_manager.hpp"
#include "game/scene_util.hpp"
#include "support/character_fixture.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {
namespace remote_character_test {

using game::AnimationState;
using S = AnimationState;
using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;
constexpr f32 kPi = std::numbers::pi_v<f32>;

// Yaw turns about +y and pitch about +x, with +z as straight ahead. A positive turn about +x tips
// +z toward -y, which is why looking down is positive. glm::quat takes w first, so (1, 0, 0, 0) is
// no rotation.
TEST(RemoteAim, YawAndPitchComeFromTheViewRotation) {
  const struct {
    glm::quat rotation;
    f32 yaw, pitch;
  } cases[] = {
      {glm::quat(1, 0, 0, 0), 0.0f, 0.0f},
      {glm::angleAxis(kPi / 2, glm::vec3(0, 1, 0)), kPi / 2, 0.0f},
      {glm::angleAxis(0.5f, glm::vec3(1, 0, 0)), 0.0f, 0.5f},  // looking down is positive
      {glm::angleAxis(-0.3f, glm::vec3(1, 0, 0)) * 2.0f, 0.0f, -0.3f},  // normalised first
  };
  for (const auto& c : cases) {
    const auto [yaw, pitch] = aim_yaw_pitch(c.rotation);
    EXPECT_NEAR(yaw, c.yaw, 1e-5f);
    EXPECT_NEAR(pitch, c.pitch, 1e-5f);
  }
  // A zero quaternion cannot be normalised, so the aim falls back to straight ahead instead of
  // becoming NaN.
  EXPECT_EQ(aim_direction(glm::quat(0, 0, 0, 0)), glm::vec3(0, 0, 1));
}

// The flag changes only after the snapshots have disagreed with it for 0.15 s in a row, and one
// agreeing snapshot sets the count back to zero. In the last case two runs of five frames total
// 0.167 s, but neither is longer than 0.083 s, so the flag stays.
TEST(RemoteGroundedDebounce, AFlickerShorterThanTheWindowNeverChangesTheFlag) {
  struct Case {
    const char* what;
    std::vector<bool> snapshots;  // one a frame of 1/60 s
    bool final;
  };
  const Case cases[] = {
      {"eight frames off the ground (0.133 s) and back", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, true},
      {"nine frames (0.15 s) is believed", {0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"a flicker restarts the count", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    bool smoothed = true;
    f32 mismatch = 0.0f;
    // The extra microsecond keeps nine frames from ending just below 0.15 s through rounding.
    for (const bool s : c.snapshots) debounce_grounded(smoothed, mismatch, s, 1.0f / 60.0f + 1e-6f);
    EXPECT_EQ(smoothed, c.final) << c.what;
  }
  bool smoothed = false;
  // One more step of 0.01 s brings the count to 0.15 and flips the flag. The call returns the old
  // value while the reference already holds the new one, so a caller can compare the two to notice
  // a landing.
  f32 mismatch = 0.14f;
  EXPECT_FALSE(debounce_grounded(smoothed, mismatch, true, 0.01f)) << "the value from before the frame";
  EXPECT_TRUE(smoothed);
  EXPECT_EQ(mismatch, 0.0f);
}

// Rules are tried in order: dead, planting, defusing, throwing, knifing; being airborne comes
// before reloading, and reloading before movement. Movement has hysteresis, so a speed near a
// limit does not flip the animation every frame: 4 m/s with a key pressed stays running but does
// not start it.
TEST(RemoteAnimationState, TheFirstRuleThatAppliesWithRunningAndWalkingHysteresis) {
  const auto moving = [](f32 speed, f32 intent, S last, bool crouching = false) {
    AnimChoice c;
    // 0.6 and 0.8 make a unit vector, so the horizontal speed equals `speed`, and a rule that
    // looked at one axis only would fail.
    c.velocity = glm::vec3(speed * 0.6f, 0.0f, speed * 0.8f);
    c.intent = intent;
    c.last_state = last;
    c.crouching = crouching;
    return c;
  };
  // Takes the choice by value and returns the changed copy, so a table row can state just what
  // differs from plain movement.
  const auto with = [](AnimChoice c, auto change) {
    change(c);
    return c;
  };
  struct Case {
    const char* what;
    AnimChoice choice;
    S expected;
  };
  const Case cases[] = {
      {"4 m/s pressing keeps running", moving(4.0f, 1.0f, S::Running), S::Running},
      {"4 m/s pressing from walking walks", moving(4.0f, 1.0f, S::Walking), S::Walking},
      {"5.01 m/s runs from idle", moving(5.01f, 0.0f, S::Idle), S::Running},
      {"5.01 m/s runs from walking", moving(5.01f, 1.0f, S::Walking), S::Running},
      {"3.4 m/s pressing stops running", moving(3.4f, 1.0f, S::Running), S::Walking},
      {"4 m/s coasting stops running", moving(4.0f, 0.0f, S::Running), S::Walking},
      {"4.3 m/s coasting keeps running", moving(4.3f, 0.0f, S::Running), S::Running},
      {"0.3 m/s coasting from running is idle", moving(0.3f, 0.0f, S::Running), S::Idle},
      {"0.4 m/s keeps walking", moving(0.4f, 0.0f, S::Walking), S::Walking},
      {"0.4 m/s does not start walking", moving(0.4f, 0.0f, S::Idle), S::Idle},
      {"a key alone walks", moving(0.0f, 1.0f, S::Idle), S::Walking},
      {"crouched 0.4 m/s keeps crouch-walking", moving(0.4f, 0.0f, S::CrouchWalking, true), S::CrouchWalking},
      {"crouched 0.4 m/s from idle stays", moving(0.4f, 0.0f, S::Idle, true), S::CrouchIdle},
      {"crouched 0.51 m/s walks", moving(0.51f, 0.0f, S::CrouchIdle, true), S::CrouchWalking},
      {"airborne rising with a reload jumps", with(moving(0.0f, 0.0f, S::Idle), [](AnimChoice& c) {
         c.grounded = false, c.reloading = true, c.velocity.y = 1.0f;
       }), S::Jumping},
      {"airborne with a reload falls", with(moving(0.0f, 0.0f, S::Idle), [](AnimChoice& c) {
         c.grounded = false, c.reloading = true, c.velocity.y = 0.5f;
       }), S::Falling},
      {"grounded reload", with(moving(6.0f, 1.0f, S::Running), [](AnimChoice& c) { c.reloading = true; }),
       S::Reloading},
      {"knifing before reloading", with(moving(0.0f, 0.0f, S::Idle), [](AnimChoice& c) {
         c.knifing = c.reloading = true;
       }), S::KnifeAttacking},
      {"throwing before knifing", with(moving(0.0f, 0.0f, S::Idle), [](AnimChoice& c) {
         c.throwing = c.knifing = true;
       }), S::Throwing},
      {"a defuser in the air defuses", with(moving(9.0f, 1.0f, S::Idle), [](AnimChoice& c) {
         c.defusing = c.throwing = true, c.grounded = false;
       }), S::Defusing},
      {"a planter plants whatever else", with(moving(9.0f, 1.0f, S::Idle), [](AnimChoice& c) {
         c.planting = c.defusing = true;
       }), S::Planting},
      {"dead", with(moving(9.0f, 1.0f, S::Running), [](AnimChoice& c) { c.alive = false, c.planting = true; }),
       S::Dead},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_animation_state(c.choice), c.expected) << c.what;
}

// Touching down opens a window of 0.15 s during which Landing replaces the chosen state, even a
// throw. Planting and Dead are shown regardless, and so is the chosen state while off the ground.
TEST(RemoteAnimationState, LandingOverridesEvenAThrowForItsWindowButNotAPlanter) {
  // Airborne last frame, grounded now, throwing: Landing for 0.15 s, then the throw again.
  f32 landing = 0.0f;
  const f32 dt = 1.0f / 60.0f + 1e-6f;
  std::vector<S> shown;
  bool was = false;
  for (int i = 0; i < 12; ++i) {
    shown.push_back(apply_landing(S::Throwing, true, was, landing, dt));
    // Only the first of the twelve frames is a touchdown; setting this every frame keeps the
    // window from being opened again.
    was = true;
  }
  const auto landings = std::count(shown.begin(), shown.end(), S::Landing);
  // The window is lowered in the same call that opens it, so nine frames use it up and the
  // remaining three show the throw.
  EXPECT_EQ(landings, 9) << "0.15 s at 60 frames a second";
  EXPECT_EQ(shown.back(), S::Throwing);
  EXPECT_EQ(landing, 0.0f);

  landing = 0.0f;
  // The planter's own state wins, but the window opens underneath it, which the next call with
  // Idle makes visible.
  EXPECT_EQ(apply_landing(S::Planting, true, false, landing, dt), S::Planting);
  EXPECT_EQ(apply_landing(S::Idle, true, true, landing, dt), S::Landing) << "the window was still opened";
  // Being dead at touchdown does not refill the window: 0.1 becomes about 0.083, where a refill to
  // 0.15 would leave 0.133.
  landing = 0.1f;
  EXPECT_EQ(apply_landing(S::Dead, true, false, landing, dt), S::Dead);
  EXPECT_NEAR(landing, 0.1f - dt, 1e-6f) << "lowered in every case";
  landing = 0.1f;
  EXPECT_EQ(apply_landing(S::Falling, false, true, landing, dt), S::Falling) << "not grounded now";
}

// Reach is how far ahead a wall matters, and the base offset is the weapon's resting height in its
// own frame. Grenades, the bomb and an empty hand have no row and so no pullback.
TEST(RemoteWeaponPullback, ReachAndShareByWeapon) {
  const struct {
    std::optional<WeaponType> weapon;
    std::optional<PullbackRow> row;
  } rows[] = {{WeaponType::Knife, PullbackRow{0.1f, 0.0f}},  {WeaponType::Pistol, PullbackRow{0.3f, 0.15f}},
              {WeaponType::BigPistol, PullbackRow{0.3f, 0.15f}}, {WeaponType::SMG, PullbackRow{0.4f, 0.2f}},
              {WeaponType::Shotgun, PullbackRow{0.5f, 0.2f}}, {WeaponType::Rifle, PullbackRow{0.5f, 0.2f}},
              {WeaponType::Sniper, PullbackRow{0.65f, 0.2f}}, {WeaponType::HE, std::nullopt},
              {WeaponType::Bomb, std::nullopt},            {std::nullopt, std::nullopt}};
  for (const auto& r : rows) {
    const auto row = pullback_row(r.weapon);
    ASSERT_EQ(row.has_value(), r.row.has_value());
    if (row) {
      EXPECT_EQ(std::pair(row->reach, row->base_offset), std::pair(r.row->reach, r.row->base_offset));
    }
  }
  // The target is reach less distance to the wall, 0.5 - 0.2 = 0.3, held to 0.7 of the reach: at
  // distance 0 a rifle stops at 0.35 and not 0.5. No hit means no pullback.
  EXPECT_NEAR(pullback_target(0.5f, 0.2f), 0.3f, 1e-6f);
  EXPECT_NEAR(pullback_target(0.5f, 0.0f), 0.35f, 1e-6f) << "at most 0.7 of the reach";
  EXPECT_EQ(pullback_target(0.5f, std::nullopt), 0.0f);
  EXPECT_NEAR(pullback_target(0.1f, 0.0f), 0.07f, 1e-6f) << "a knife never pulls back far";
}

class RemotePullbackScene : public game::testing::CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    // The manager needs the resources that the base SetUp prepares, so it is built after it and
    // kept in an optional until then.
    auto m = game::CharacterManager::new_with_cosmetics(*resources);
    ASSERT_TRUE(m) << m.error();
    manager.emplace(std::move(*m));
  }
  // The reference returned points into the manager, so it is good only while the manager keeps
  // this player.
  game::CharacterInstance& spawn_with(WeaponType weapon) {
    game::CharacterUpdate u;
    u.player_id = game::PlayerId(4);
    u.weapon = static_cast<game::u8>(weapon);
    u.dt = 1.0f / 60.0f;
    manager->update_player(scene, u);
    step();
    // A still pose, so that the hand stays where the wall is measured from.
    game::CharacterInstance& c = *manager->find(game::PlayerId(4));
    // With the animation nodes off, the hand bone holds its position over later steps; otherwise
    // the gap measured to the wall would drift.
    for (const NodeHandle node : {c.absm, c.animation_player}) scene.graph[node].base_mut().set_enabled(false);
    step();
    return c;
  }
  // A wall box whose near face stands `gap` metres ahead of `point` along +Z.
  void wall_ahead_of(glm::vec3 point, f32 gap) {
    torvu::TransformBuilder at;
    // The box is 0.5 m deep on either side of its centre, so for a gap of 0.2 the centre stands
    // 0.7 m ahead and the near face 0.2 m.
    at.with_local_position(glm::vec3(point.x, point.y, point.z + gap + 0.5f));
    const NodeHandle body =
        torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name("Wall").with_local_transform(at.build()))
            .with_body_type(torvu::RigidBodyType::Static)
            .build(scene.graph);
    const NodeHandle collider = torvu::ColliderBuilder(torvu::BaseBuilder().with_name("WallCollider"))
                                    .with_shape(torvu::ColliderShape::cuboid(glm::vec3(2.0f, 2.0f, 0.5f)))
                                    .build(scene.graph);
    (void)scene.graph.link_nodes(collider, body);
    // The wall goes through a step before a test casts its ray.
    step();
  }
  glm::vec3 hand(const game::CharacterInstance& c) const {
    return glm::vec3(scene.graph[c.hand_bone].base().global_transform()[3]);
  }
  f32 weapon_y(const game::CharacterInstance& c) const {
    // Local y is the axis the weapon slides along, so this is the resting offset less the
    // pullback.
    return scene.graph[c.weapon].base().local_transform().position().get().y;
  }
  std::optional<game::CharacterManager> manager;
};

TEST_F(RemotePullbackScene, ARifleTwentyCentimetresFromAWallPullsBackTowardThirty) {
  game::CharacterInstance& c = spawn_with(WeaponType::Rifle);
  ASSERT_EQ(c.current_weapon_type, WeaponType::Rifle);
  c.aim_yaw = 0.0f;
  c.aim_pitch = 0.0f;
  wall_ahead_of(hand(c), 0.2f);
  const auto gap = game::raycast_scene_and_get_hit_details(scene.graph, hand(c), glm::vec3(0, 0, 1), 0.5f);
  ASSERT_TRUE(gap);
  // Checks the set-up before the behaviour: if the ray met something else first, the target of 0.3
  // below would be meaningless.
  ASSERT_NEAR(gap->distance, 0.2f, 1e-3f);
  const f32 dt = 1.0f / 60.0f;
  f32 expected = 0.0f;
  for (int i = 0; i < 4; ++i) {
    update_weapon_pullback(scene.graph, c, dt);
    // Each step closes dt / 0.05, a third of the remaining distance: 0.1, 0.167, 0.211, 0.241. The
    // expected value repeats the easing so that its speed is tested and not just its end.
    expected += (0.3f - expected) * (dt / 0.05f);
    EXPECT_NEAR(c.weapon_pullback, expected, 2e-3f) << "step " << i;
    EXPECT_NEAR(weapon_y(c), 0.2f - c.weapon_pullback, 1e-6f);
  }
  for (int i = 0; i < 60; ++i) update_weapon_pullback(scene.graph, c, dt);
  EXPECT_NEAR(c.weapon_pullback, 0.3f, 2e-3f);
  // A step of 1 s gives a share of 20, which has to be held to 1; unheld, the weapon would shoot
  // far past the target.
  update_weapon_pullback(scene.graph, c, 1.0f);
  EXPECT_NEAR(c.weapon_pullback, 0.3f, 2e-3f) << "a long step closes the gap at once, no further";

  // Turned away from the wall the weapon comes forward again.
  c.aim_yaw = kPi;
  update_weapon_pullback(scene.graph, c, 1.0f);
  EXPECT_EQ(c.weapon_pullback, 0.0f);
  EXPECT_EQ(weapon_y(c), 0.2f);
}

// A crowd's far weapon is not drawn: no ray for it, and it pulls back once it is drawn again.
TEST_F(RemotePullbackScene, AWeaponNotDrawnKeepsItsPullBackUntilItIsDrawn) {
  game::CharacterInstance& c = spawn_with(WeaponType::Rifle);
  c.aim_yaw = c.aim_pitch = 0.0f;
  wall_ahead_of(hand(c), 0.2f);
  scene.graph[c.weapon].base_mut().set_visibility(false);
  // The long step would close the whole gap at once, so a pullback of exactly 0 shows that the
  // wall was not considered at all.
  update_weapon_pullback(scene.graph, c, 1.0f);
  EXPECT_EQ(c.weapon_pullback, 0.0f);
  EXPECT_EQ(weapon_y(c), 0.2f);
  scene.graph[c.weapon].base_mut().set_visibility(true);
  update_weapon_pullback(scene.graph, c, 1.0f);
  EXPECT_NEAR(c.weapon_pullback, 0.3f, 2e-3f);
}

TEST_F(RemotePullbackScene, AKnifeAtTheWallAndAHandWithoutItsBoneStayNearRest) {
  game::CharacterInstance& c = spawn_with(WeaponType::Knife);
  c.aim_yaw = c.aim_pitch = 0.0f;
  // The wall touches the hand, the case where the limit matters most: 0.7 × 0.1 = 0.07.
  wall_ahead_of(hand(c), 0.0f);
  for (int i = 0; i < 30; ++i) update_weapon_pullback(scene.graph, c, 1.0f / 60.0f);
  EXPECT_LE(c.weapon_pullback, 0.07f + 1e-4f);
  c.hand_bone = NodeHandle();
  update_weapon_pullback(scene.graph, c, 1.0f / 60.0f);
  // Without a hand bone the pullback drops to 0 at once. Easing for one frame would have left
  // about 0.047.
  EXPECT_EQ(c.weapon_pullback, 0.0f);
}

// Fault: an arrow pointing straight down had the axis (0, 1, 0) × u = 0 and a NaN rotation.
TEST(PoseArrowRotation, TakesUpToEveryDirectionStraightDownIncluded) {
  const glm::vec3 directions[] = {{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -2}, {0.3f, -0.9f, 0.1f}, {1e-7f, -1, 0}};
  for (const glm::vec3 d : directions) {
    const glm::quat q = rotation_from_up(d);
    // Compares where the rotation takes up, not the quaternion itself, because q and -q are the
    // same turn and a spin about the arrow's own axis makes no difference.
    const glm::vec3 up = q * glm::vec3(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    EXPECT_LT(glm::distance(up, glm::normalize(d)), 1e-5f) << d.x << "," << d.y << "," << d.z;
  }
  // A zero direction gives no rotation, so a caller need not test for it first.
  EXPECT_EQ(rotation_from_up(glm::vec3(0.0f)), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(rotation_from_up(glm::vec3(0.0f, 3.0f, 0.0f)), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// The upper end belongs to the lower one: 180 becomes -180, so the range is -180 up to but not
// including 180. Likewise 190 becomes 190 - 360 = -170, and 3π becomes -π.
TEST(AngleWrap, BringsAnglesIntoTheHalfTurnEitherSide) {
  EXPECT_NEAR(wrap_180(190.0f), -170.0f, 1e-4f);
  EXPECT_NEAR(wrap_180(-190.0f), 170.0f, 1e-4f);
  EXPECT_NEAR(wrap_180(180.0f), -180.0f, 1e-4f);
  EXPECT_NEAR(wrap_pi(3.0f * std::numbers::pi_v<f32>), -std::numbers::pi_v<f32>, 1e-4f);
  EXPECT_NEAR(yaw_of(glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f))), 0.5f, 1e-5f);
}

}  // namespace remote_character_test
}  // namespace varlen::client
