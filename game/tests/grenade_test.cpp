/*
 * Pins down how a grenade leaves the hand, what physics body it becomes, and how large a dropped
 * weapon's collider is. The throw tests compute a launch state from eye, axes, strength and seed
 * without a scene; the body test puts bodies in a scene graph and reads them back. Expected speeds
 * and offsets rest on the default tunables, which are shared state and so are reset before the
 * throws. The extents test loads model files from disk, and that load has to succeed before the
 * extents are read.
 */
#include "game/grenade.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/player.hpp"
#include "game/tuning.hpp"
#include "game/weapon/defs.hpp"
#include "support/map_fixture.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::game::grenade_test {

TEST(Grenade, SplitMixAndThrowHands) {
  // This is the well-known first output of SplitMix64 for seed 0, so a change to any constant or
  // shift shows here.
  EXPECT_EQ(splitmix64(0), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(*throw_hand_from_wire_id(0), ThrowHand::Right);
  EXPECT_EQ(*throw_hand_from_wire_id(1), ThrowHand::Left);
  // Ids 0 and 1 are taken, so 2 is the first value that must come back as an error, not as a hand.
  EXPECT_EQ(throw_hand_from_wire_id(2).error(), "invalid ThrowHand wire id 2");
}

TEST(Grenade, ThrowsAreSeededAndSmallInWobble) {
  reset_tunables_to_defaults();
  const glm::vec3 eye{0, 1.6f, 0};
  const glm::vec3 forward = forward_vector(0.0f, 0.0f), right = right_vector(0.0f);
  // The seed packs two numbers, 3 in the high 32 bits and 7 in the low ones. The same seed must
  // give the same velocity exactly, which is why the two are compared without a tolerance.
  const auto a =
      GrenadePhysics::from_throw(eye, forward, right, {}, ThrowHand::Right, 1.0f, 1.5f, (u64(3) << 32) | 7);
  const auto b =
      GrenadePhysics::from_throw(eye, forward, right, {}, ThrowHand::Right, 1.0f, 1.5f, (u64(3) << 32) | 7);
  EXPECT_EQ(a.velocity, b.velocity);
  EXPECT_EQ(a.fuse_timer, 1.5f);
  EXPECT_FLOAT_EQ(glm::length(a.velocity), 15.0f);
  // The aim before wobble is forward raised by 0.25 and then normalised, so the lift changes the
  // direction but not the speed of 15.
  const glm::vec3 ideal = glm::normalize(forward + glm::vec3(0, 0.25f, 0));
  const glm::vec3 up = glm::cross(right, forward);
  // Only the low half of the seed varies. Each direction is compared with the ideal one along
  // right and up separately, so either axis may stray by 0.0038 at most.
  for (u32 n = 0; n < 500; ++n) {
    const auto t =
        GrenadePhysics::from_throw(eye, forward, right, {}, ThrowHand::Right, 1.0f, 1.5f, (u64(3) << 32) | n);
    const glm::vec3 d = glm::normalize(t.velocity);
    EXPECT_LE(std::fabs(glm::dot(d - ideal, right)), 0.0038f);
    EXPECT_LE(std::fabs(glm::dot(d - ideal, up)), 0.0038f);
  }
  // Strength and hand are as for a, so it is the seed 8 that has to change the velocity.
  EXPECT_NE(GrenadePhysics::from_throw(eye, forward, right, {}, ThrowHand::Right, 1, 1, 8).velocity,
            a.velocity);
  // The hands release on either side of the eye; a lob adds a share of the runner's velocity.
  EXPECT_EQ(a.position, eye + right * 0.18f);
  const auto lob =
      GrenadePhysics::from_throw(eye, forward, right, {0, -4, 6}, ThrowHand::Left, 0.54f, 2.0f, 1);
  EXPECT_EQ(lob.position, eye - right * 0.18f);
  // The same throw with the same seed but no runner velocity. Subtracting it cancels aim and
  // wobble and leaves just the inherited part: 6 × 0.54 = 3.24 in z, and half as much of the
  // vertical, 0.5 × -4 × 0.54 = -1.08 in y.
  const auto still = GrenadePhysics::from_throw(eye, forward, right, {}, ThrowHand::Left, 0.54f, 2.0f, 1);
  EXPECT_NEAR(lob.velocity.z - still.velocity.z, 6.0f * 0.54f, 1e-5f);
  EXPECT_NEAR(lob.velocity.y - still.velocity.y, 0.5f * -4.0f * 0.54f, 1e-5f);
}

TEST(Grenade, BodiesByType) {
  torvu::Scene scene = torvu::Scene::make_new();
  torvu::Graph& graph = scene.graph;
  struct Case {
    WeaponType type;
    bool spins;
  };
  for (const Case c :
       {Case{WeaponType::Smoke, true}, Case{WeaponType::HE, false}, Case{WeaponType::Bomb, false}}) {
    // The launch velocity is 10 along z, so the flight direction is the z axis and the horizontal
    // axis across it is x.
    const auto body = spawn_grenade_body(graph, c.type, {0, 1, 0}, {0, 0, 10});
    const auto* rb = graph.try_get_as<torvu::RigidBody>(body);
    ASSERT_TRUE(rb);
    EXPECT_EQ(graph[body].name(), "GrenadeBody");
    EXPECT_EQ(rb->body_type(), torvu::RigidBodyType::Dynamic);
    EXPECT_EQ(rb->mass(), weapon_def(c.type).weight_kg);
    EXPECT_TRUE(rb->is_ccd_enabled());
    if (c.spins) {
      // 0.2 × 10 about the flight direction, 0.55 × 10 about the horizontal axis across it.
      EXPECT_NEAR(rb->ang_vel().z, 2.0f, 1e-5f);
      // The absolute value leaves the sense of the tumble open, since the axis across the flight
      // may point either way.
      EXPECT_NEAR(std::fabs(rb->ang_vel().x), 5.5f, 1e-5f);
    } else {
      EXPECT_EQ(rb->ang_vel(), glm::vec3(0));
    }
    // The collider hangs on a child node of the body, and there must be exactly one, which also
    // makes the index 0 below valid.
    ASSERT_EQ(graph[body].children().size(), 1u);
    const auto* collider = graph.try_get_as<torvu::Collider>(graph[body].children()[0]);
    ASSERT_TRUE(collider);
    // The filter 0xFFFFFFF1 clears bits 1 to 3, and the body's own membership, 8, is bit 3: 8 &
    // 0xFFFFFFF1 is 0, so the groups of two grenades do not match each other.
    EXPECT_EQ(collider->collision_groups(),
              (torvu::InteractionGroups{torvu::BitMask{8}, torvu::BitMask{0xFFFFFFF1}}));
  }
  EXPECT_PANIC((void)spawn_grenade_body(graph, WeaponType::Knife, {}, {}),
               "grenade_body_params called with non-projectile weapon Knife");
}

TEST(Grenade, DroppedWeaponExtentsComeFromTheModelsOnceAtStart) {
  testing::TempRoot root;
  std::filesystem::create_directories("data/weapons");
  // A box model 0.8 long in x, 0.2 high in y, 0.1 deep in z (its node placed off centre).
  auto model =
      tools::parse_map_description("map gun\nbox material_metal_barrel size 0.8 0.2 0.1 at 0.1 0 0\n");
  ASSERT_TRUE(model);
  for (std::string_view file : {"pistol_1.glb", "pistol_4.glb", "smg_1.glb", "shotgun_2.glb", "rifle_1.glb"})
    ASSERT_TRUE(tools::write_map_glb_file(*model, std::filesystem::path("data/weapons") / file));
  // Five of the six models are in place, so the load gets as far as the sniper's and must fail as
  // a whole, naming both the path and the weapon.
  auto missing = load_dropped_weapon_extents(".");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with(
      "dropped_weapon collider: failed to open data/weapons/sniper_1.glb for Sniper"))
      << missing.error();
  ASSERT_TRUE(tools::write_map_glb_file(*model, "data/weapons/sniper_1.glb"));
  ASSERT_TRUE(load_dropped_weapon_extents("."));
  const glm::vec3 e = dropped_weapon_mesh_half_extents(WeaponType::Rifle);
  // The accessor bounds are the mesh's own (±0.4, ±0.1, ±0.05): laid on its side, scaled by 0.25.
  EXPECT_NEAR(e.x, 0.1f * 0.25f, 1e-5f);
  EXPECT_NEAR(e.y, 0.05f * 0.25f, 1e-5f);
  // The model's long x side ends up along z: 0.4 × 0.25 = 0.1. Its height gives x and its depth
  // gives y. The node's offset of 0.1 must not leak into any of them.
  EXPECT_NEAR(e.z, 0.4f * 0.25f, 1e-5f);
  EXPECT_FALSE(dropped_weapon_model(WeaponType::HE));
}

}  // namespace varlen::game::grenade_test
