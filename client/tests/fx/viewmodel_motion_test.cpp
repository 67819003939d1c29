// The first-person weapon's frame pose: sway, landing, reload and draw dips, inspection, the
// mirrored off hand and the pull-back in front of a wall.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/fx/viewmodel.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "viewmodel_support.hpp"

namespace varlen::client::viewmodel_test {
namespace {

using game::WeaponType;

// The defaults describe a player standing still in a frame of no time, so a test names just the
// inputs it studies. Designated initialisers must follow the declaration order, so moving a field
// can break the calls below.
struct Motion {
  glm::vec3 velocity{0.0f};
  bool grounded = true, reloading = false, landed = false;
  f32 dt = 0.0f, yaw = 0.0f, pitch = 0.0f;
  f32 reload_timer = 0.0f, reload_time = 1.0f, switch_cooldown = 0.0f, switch_time = 1.0f, fall_speed = 0.0f;
  f32 tilt = 0.0f, muzzle_lift = 0.0f, right = 0.0f, up = 0.0f, forward = 0.0f;
};

// A viewmodel whose model is a bare node: no weapon shown (motion weight 1, no base offset) unless
// `weapon` names one.
struct MotionScene {
  // Declared before vm because the viewmodel is created from this scene and its camera.
  ViewmodelScene s;
  Viewmodel vm;
  explicit MotionScene(bool mirrored = false, std::optional<WeaponType> weapon = std::nullopt) {
    vm = mirrored ? Viewmodel::create_mirrored(s.scene, s.camera) : Viewmodel::create(s.scene, s.camera);
    vm.weapon_model = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Model")).build(s.graph());
    (void)s.graph().link_nodes(vm.weapon_model, vm.weapon_pivot);
    vm.current_weapon = weapon;
    s.update();
  }
  void run(const Motion& m) {
    // The arguments are positional, with long runs of f32, so two swapped ones would compile
    // without complaint. Keeping the order in this one place guards the tests that use names.
    vm.update_weapon_position_and_recoil(s.scene, m.velocity, m.grounded, m.reloading, m.landed, m.dt, m.yaw,
                                         m.pitch, m.reload_timer, m.reload_time, m.switch_cooldown, m.switch_time,
                                         m.fall_speed, m.tilt, m.muzzle_lift, m.right, m.up, m.forward);
  }
  // These are local positions: the model relative to its pivot, the pivot relative to its own
  // parent. Camera movement does not enter into them.
  glm::vec3 model_position() { return s.graph()[vm.weapon_model].base().local_transform().position().get(); }
  glm::vec3 pivot_position() { return s.graph()[vm.weapon_pivot].base().local_transform().position().get(); }
  glm::quat pivot_rotation() { return s.graph()[vm.weapon_pivot].base().local_transform().rotation().get(); }
};

TEST(ViewmodelMotion, SwaySnapsOnTheFirstFrameAndOnBigTurnsAndWrapsAcrossPi) {
  MotionScene m;
  m.run({.dt = 0.01f, .yaw = 1.0f, .pitch = 0.2f});
  EXPECT_TRUE(m.vm.sway_initialized);
  EXPECT_EQ(m.vm.sway_last_yaw, 1.0f);
  EXPECT_EQ(m.vm.sway_last_pitch, 0.2f);

  // 3.1 to −3.1 is a turn of 0.083 rad, followed at f = 5 × dt.
  m.vm.sway_last_yaw = 3.1f;
  m.vm.sway_last_pitch = 0.0f;
  m.run({.dt = 0.01f, .yaw = -3.1f});
  EXPECT_NEAR(m.vm.sway_last_yaw, 3.1f + 0.0831853f * 0.05f, 1e-5f);

  // More than a radian in a frame (a respawn) snaps instead of swinging.
  m.run({.dt = 0.01f, .yaw = -1.9f});
  EXPECT_EQ(m.vm.sway_last_yaw, -1.9f);
  // The yaw is unchanged here, so a large pitch change alone is enough to snap.
  m.run({.dt = 0.01f, .yaw = -1.9f, .pitch = 1.2f});
  EXPECT_EQ(m.vm.sway_last_pitch, 1.2f);
}

TEST(ViewmodelMotion, LandingDipsFollowTheFallSpeedUpToTheCap) {
  struct Case {
    f32 fall_speed, c;
  };
  // 20 reaches the cap, and a NaN fall speed also lands on the cap instead of spreading into the
  // pose.
  const Case cases[] = {{5.0f, 0.021f}, {20.0f, 0.035f}, {NAN, 0.035f}};
  for (const Case& c : cases) {
    MotionScene m;
    m.run({.landed = true, .dt = 0.01f, .fall_speed = c.fall_speed});
    // The target already decays in the frame that sets it, by exp(−0.01/0.12), about 0.92. The
    // impulse then covers a quarter of the way to it from zero.
    EXPECT_NEAR(m.vm.land_impulse_target, c.c * std::exp(-0.01f / 0.12f), 1e-7f) << c.fall_speed;
    EXPECT_NEAR(m.vm.land_impulse, m.vm.land_impulse_target * 0.25f, 1e-7f);
  }
}

TEST(ViewmodelMotion, ReloadsAndDrawsDipTheWeapon) {
  struct Case {
    bool reloading;
    // reload_timer counts down. At 1.91 of 2 s, 0.09 s have passed, half of the 0.18 s ramp, so
    // the dip is half of 0.35. With 0.02 s left of a 0.2 s reload, the dip is 0.02/0.1 of 0.35,
    // which is 0.07.
    f32 reload_time, reload_timer, switch_cooldown, switch_time;
    f32 dip, switch_progress;
  };
  const Case cases[] = {
      // A 2 s reload ramps over its first and last 0.18 s.
      {true, 2.0f, 1.91f, 0, 1, -0.175f, 1},
      {true, 2.0f, 1.0f, 0, 1, -0.35f, 1},
      {true, 2.0f, 0.09f, 0, 1, -0.175f, 1},
      // A 0.2 s reload over 0.1 s each way.
      {true, 0.2f, 0.15f, 0, 1, -0.175f, 1},
      {true, 0.2f, 0.1f, 0, 1, -0.35f, 1},
      {true, 0.2f, 0.02f, 0, 1, -0.07f, 1},
      {false, 2.0f, 1.0f, 0, 1, 0.0f, 1},
      // Drawing: the dip shrinks as the switch cooldown runs out; no switch time, no dip.
      {false, 1, 0, 0.15f, 0.3f, -0.175f, 0.5f},
      {false, 1, 0, 0.3f, 0.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reload_time << " " << c.reload_timer << " " << c.switch_cooldown);
    MotionScene m;
    // A frame of no time isolates the dips: no idle breathing, no bob, no sway.
    m.run({.reloading = c.reloading, .reload_timer = c.reload_timer, .reload_time = c.reload_time,
           .switch_cooldown = c.switch_cooldown, .switch_time = c.switch_time});
    EXPECT_NEAR(m.model_position().y, c.dip, 1e-6f);
    EXPECT_EQ(m.vm.switch_progress, c.switch_progress);
  }
}

TEST(ViewmodelMotion, AnInspectionTurnsThePivotAndAReloadEndsIt) {
  MotionScene m;
  m.vm.inspect_active = true;
  m.vm.inspect_time = 0.5f;
  m.run({.dt = 0.1f});
  EXPECT_NEAR(m.vm.inspect_time, 0.6f, 1e-6f);
  EXPECT_NEAR(m.pivot_position().x, -0.04f, 1e-6f);
  EXPECT_NEAR(m.pivot_position().y, 0.06f, 1e-6f);
  // Quaternion products apply from right to left: pitch about x first, then y, then z.
  const glm::quat full = glm::angleAxis(0.18f, glm::vec3(0, 0, 1)) * glm::angleAxis(0.55f, glm::vec3(0, 1, 0)) *
                         glm::angleAxis(-0.52f, glm::vec3(1, 0, 0));
  // q and −q are the same rotation, so the absolute dot product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(m.pivot_rotation(), full)), 1.0f, 1e-6f);

  m.run({.reloading = true, .dt = 0.01f, .reload_timer = 1.0f, .reload_time = 2.0f});
  EXPECT_FALSE(m.vm.inspect_active);
  EXPECT_EQ(m.vm.inspect_time, 0.0f);
  // The pivot is back at no rotation in the very frame that ends the inspection, with no easing
  // out.
  EXPECT_NEAR(std::abs(glm::dot(m.pivot_rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-6f);

  m.vm.inspect_active = true;
  m.vm.inspect_time = 1.45f;
  m.run({.dt = 0.1f});
  EXPECT_FALSE(m.vm.inspect_active) << "over after 1.5 s";
}

TEST(ViewmodelMotion, AKnifeSlashRunsFor027Seconds) {
  MotionScene m;
  m.vm.slash_active = true;
  m.run({.dt = 0.115f});
  EXPECT_TRUE(m.vm.slash_active);
  EXPECT_NEAR(m.pivot_position().z, 0.1f, 1e-6f) << "the push peaks mid-swing";
  // 0.115 + 0.16 = 0.275 s, just past the end. The time returns to 0 so that the next slash starts
  // from its beginning.
  m.run({.dt = 0.16f});
  EXPECT_FALSE(m.vm.slash_active);
  EXPECT_EQ(m.vm.slash_time, 0.0f);
}

TEST(ViewmodelMotion, DualPistolsMirrorTheirPivotsAndTheOffHandRootSitsLeft) {
  MotionScene main(false, WeaponType::Pistol);
  MotionScene off(true, WeaponType::Pistol);
  // A frame of no time again, so the pivots show nothing but the sideways offset. The main hand
  // turns right = −0.005 into x = +0.005, and the mirrored one flips the sign.
  const Motion frame{.right = -0.005f};
  main.run(frame);
  off.run(frame);
  EXPECT_NEAR(main.pivot_position().x, 0.005f, 1e-7f);
  EXPECT_NEAR(off.pivot_position().x, -0.005f, 1e-7f);
  EXPECT_NEAR(off.model_position().x, 0.18f, 1e-7f);
  EXPECT_NEAR(main.model_position().x, -0.18f, 1e-7f);
}

TEST(ViewmodelMotion, AWallAheadPullsTheWeaponBackUpToTheCap) {
  for (const auto& [distance, pull] : {std::pair{0.3f, 0.25f}, std::pair{0.1f, 0.4f}, std::pair{2.0f, 0.0f}}) {
    SCOPED_TRACE(distance);
    MotionScene m;
    // The box is 0.05 deep either side of its centre, so adding 0.05 puts its near face exactly at
    // distance.
    const auto body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_local_transform(
                                                  torvu::TransformBuilder()
                                                      .with_local_position(glm::vec3(0.0f, 0.0f, distance + 0.05f))
                                                      .build()))
                          .with_body_type(torvu::RigidBodyType::Static)
                          .build(m.s.graph());
    const auto collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                              .with_shape(torvu::ColliderShape::cuboid(glm::vec3(1.0f, 1.0f, 0.05f)))
                              .build(m.s.graph());
    (void)m.s.graph().link_nodes(collider, body);
    m.s.update();
    m.run({.dt = 0.05f});
    // The pulls fit 0.55 − distance, held between 0 and 0.4: 0.3 gives 0.25, 0.1 would give 0.45
    // and is capped, 2.0 gives none. One frame of 0.05 s is enough to get there.
    EXPECT_NEAR(m.vm.wall_pullback_z, pull, 1e-5f);
    EXPECT_NEAR(m.pivot_position().z, -pull, 1e-5f);
  }
}

TEST(ViewmodelMotion, NothingMovesWithoutAModel) {
  ViewmodelScene s;
  Viewmodel vm = Viewmodel::create(s.scene, s.camera);
  vm.recoil_offset = {0.0f, 0.014f, -0.056f};
  // Moving, landing, turned and given time: inputs that would change the sway, idle and recoil
  // state if the update went on without a model.
  vm.update_weapon_position_and_recoil(s.scene, {3, 0, 0}, true, false, true, 0.1f, 1, 0, 0, 1, 0, 1, 5, 0, 0, 0,
                                       0, 0);
  EXPECT_EQ(vm.recoil_offset, glm::vec3(0.0f, 0.014f, -0.056f));
  EXPECT_FALSE(vm.sway_initialized);
  EXPECT_EQ(vm.idle_time, 0.0f);
}

TEST(ViewmodelMotion, RecoilDecaysAndWalkingBobsOnTheGroundOnly) {
  MotionScene m;
  m.vm.recoil_offset = {0.0f, 0.014f, -0.056f};
  m.vm.recoil_progress = 1.0f;
  m.run({.dt = 0.05f});
  // One frame of 0.05 s leaves 40% of both the offset and the progress.
  EXPECT_NEAR(m.vm.recoil_offset.y, 0.014f * 0.4f, 1e-7f);
  EXPECT_NEAR(m.vm.recoil_progress, 0.4f, 1e-6f);
  // One second of walking at 6 m/s, long enough for the bob to build up almost fully.
  for (int i = 0; i < 60; ++i) m.run({.velocity = {0, 0, 6}, .dt = 1.0f / 60.0f});
  const f32 phase = m.vm.bob_phase;
  EXPECT_GT(phase, 2.0f);
  EXPECT_GT(m.vm.bob_intensity, 0.9f);
  m.run({.velocity = {0, 0, 6}, .grounded = false, .dt = 1.0f / 60.0f});
  // Leaving the ground freezes the phase and lets the intensity fall, so the bob fades out without
  // a jump and picks up where it stopped.
  EXPECT_EQ(m.vm.bob_phase, phase) << "the phase stays in the air";
  EXPECT_LT(m.vm.bob_intensity, 0.9f);
}

}  // namespace
}  // namespace varlen::client::viewmodel_test
