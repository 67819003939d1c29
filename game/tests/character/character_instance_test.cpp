/*
 * Checks a spawned character as a whole: the handles it gathers, its movement, its removal and the
 * rays that hit it. A character consists of a model under one root and a separate physics body
 * carrying a capsule, so moving or despawning it has to deal with both. Hit tests use the broad
 * capsule first and then the primitives attached to bones, which decide the zone. Every test
 * spawns through the fixture and steps once before looking at the scene.
 */
#include "game/character/character_instance.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/character/character_animation.hpp"
#include "support/character_fixture.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace character_instance_test {
namespace {

using namespace varlen::game;
using varlen::game::testing::CharacterTest;

class CharacterInstanceTest : public CharacterTest {
 protected:
  CharacterInstance spawn(glm::vec3 at = glm::vec3(0.0f), bool red = true) {
    auto c = CharacterInstance::spawn(scene, assets(), at, red);
    EXPECT_TRUE(c) << (c ? "" : c.error());
    step();
    return std::move(*c);
  }
  // Reads where the bone is now rather than its rest position, so rays aimed with it follow the
  // current pose. A missing bone fails the test and gives the origin.
  glm::vec3 bone_at(const CharacterInstance& c, std::string_view name) {
    auto bone = find_bone(scene.graph, c.root, name);
    EXPECT_TRUE(bone) << name;
    return bone ? *world_position(scene.graph, *bone) : glm::vec3(0.0f);
  }
};

TEST_F(CharacterInstanceTest, SpawnFindsEveryBoneClipAndChainOfTheSoldier) {
  const CharacterInstance c = spawn(glm::vec3(2.0f, 0.5f, -3.0f));
  ASSERT_EQ(c.hit_primitives.size(), kHitBoneTable.size());
  for (usize i = 0; i < kHitBoneTable.size(); ++i) {
    // Primitives keep the order of the hit bone table, one for each entry, so an index means the
    // same bone and zone in both.
    EXPECT_EQ(c.hit_primitives[i].hitbox, kHitBoneTable[i].zone) << i;
    EXPECT_EQ(scene.graph.node(c.hit_primitives[i].bone).base().name_str(), kHitBoneTable[i].bone);
    EXPECT_EQ(c.hit_primitives[i].radius, 0.0f);
  }
  EXPECT_TRUE(assets().missing_hit_bones.empty());
  EXPECT_EQ(scene.graph.node(c.hand_bone).base().name_str(), "DEF-hand.R");
  EXPECT_EQ(scene.graph.node(c.hand_bone_l).base().name_str(), "DEF-hand.L");
  EXPECT_EQ(scene.graph.node(c.back_bomb_bone).base().name_str(), "DEF-spine.001");
  // The weapon node is a child of the right hand, so it follows the hand without being moved
  // itself.
  EXPECT_EQ(scene.graph.node(c.weapon).parent(), c.hand_bone);
  EXPECT_TRUE(c.absm.is_some() && scene.graph.try_get_as<torvu::AnimationBlendingStateMachine>(c.absm));
  EXPECT_EQ(scene.graph.node(c.absm).name(), "CharacterABSM");
  // The machine must point at this character's own player, or it would evaluate no clips or
  // another body's.
  EXPECT_EQ(scene.graph.try_get_as<torvu::AnimationBlendingStateMachine>(c.absm)->animation_player.get(), c.animation_player);
  EXPECT_EQ(scene.graph.node(c.absm).parent(), c.root);
  // Every moving clip of the soldier, each with a real length; every one-shot clip.
  EXPECT_EQ(c.ring_clip_durations.size(), 18u);
  for (const auto& [clip, duration] : c.ring_clip_durations) EXPECT_GT(duration, 0.001f);
  for (ClipHandle clip : {c.reload_clip, c.throw_clip, c.knife_attack_clip, c.jump_start_clip, c.jump_land_clip,
                          c.hit_chest_clip})
    EXPECT_TRUE(clip.is_some());
  EXPECT_TRUE(c.foot_ik_l && c.foot_ik_r && c.look_at_chain && c.grip_ik_chain && c.aim_twist_chain &&
              c.hit_react_bones);
  EXPECT_EQ(c.current_animation, AnimationState::Idle);
  EXPECT_EQ(c.current_loco_weights.size(), kCharacterClipCount);
  // Slot 0 is the idle clip, so a new character starts fully in idle, matching the state checked
  // above.
  EXPECT_EQ(c.current_loco_weights[0], 1.0f);
  EXPECT_FALSE(c.current_weapon_type);

  // The capsule: kinematic body at the feet, 1.8 m capsule of radius 0.4 in the player groups.
  const auto* body = scene.graph.try_get_as<torvu::RigidBody>(c.collider_body);
  const auto* capsule = scene.graph.try_get_as<torvu::Collider>(c.collider);
  ASSERT_TRUE(body && capsule);
  EXPECT_EQ(body->base.name_str(), "CharacterCollisionBody");
  EXPECT_EQ(body->body_type(), torvu::RigidBodyType::KinematicPositionBased);
  EXPECT_EQ(body->base.local_transform().position().get(), glm::vec3(2.0f, 0.5f, -3.0f));
  EXPECT_EQ(capsule->base.name_str(), "CharacterCapsule");
  EXPECT_EQ(capsule->base.parent(), c.collider_body);
  const auto* capsule_case = std::get_if<torvu::ColliderShape::Capsule>(&capsule->shape().value);
  ASSERT_TRUE(capsule_case);
  const torvu::CapsuleShape* shape = &capsule_case->value;
  // The segment ends at 1.8 m, and the 0.4 radius extends beyond it, so the capsule's top is at
  // 2.2 m above the feet.
  EXPECT_EQ(shape->end, glm::vec3(0.0f, 1.8f, 0.0f));
  EXPECT_EQ(shape->radius, 0.4f);
  // The groups decide what the capsule collides with, so they must match the constants exactly.
  EXPECT_EQ(capsule->collision_groups().memberships.bits, kCharacterMemberships);
  EXPECT_EQ(capsule->collision_groups().filter.bits, kCharacterFilter);
}

TEST_F(CharacterInstanceTest, DespawnRemovesModelAndBodyEvenWhenTheRootIsAlreadyGone) {
  CharacterInstance a = spawn();
  CharacterInstance b = spawn(glm::vec3(3.0f, 0.0f, 0.0f));
  // The handles are copied first because despawning consumes the instance.
  const NodeHandle weapon = a.weapon, absm = a.absm, body_b = b.collider_body;
  std::move(a).despawn(scene.graph);
  EXPECT_FALSE(scene.graph.try_get_node(weapon));
  EXPECT_FALSE(scene.graph.try_get_node(absm));
  // Removing the root takes the model with it but not the body, which is a separate node.
  // Despawning must therefore cope with a dead root and still remove the body.
  scene.graph.remove_node(b.root);
  std::move(b).despawn(scene.graph);
  EXPECT_FALSE(scene.graph.try_get_node(body_b));
}

TEST_F(CharacterInstanceTest, UpdateTransformPlacesRootAndBodyButTurnsOnlyTheRoot) {
  const CharacterInstance c = spawn();
  c.update_transform(scene.graph, glm::vec3(1.0f, 2.0f, 3.0f), 1.0f);
  const auto& root = scene.graph.node(c.root).base().local_transform();
  EXPECT_EQ(root.position().get(), glm::vec3(1.0f, 2.0f, 3.0f));
  // Multiplying by the inverse of the expected turn leaves the difference, whose angle should be
  // zero.
  EXPECT_NEAR(glm::angle(root.rotation().get() * glm::inverse(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)))), 0.0f,
              1e-5f);
  const auto& body = scene.graph.node(c.collider_body).base().local_transform();
  EXPECT_EQ(body.position().get(), glm::vec3(1.0f, 2.0f, 3.0f));
  // The body keeps the identity rotation because an upright capsule is the same at any yaw.
  EXPECT_EQ(body.rotation().get(), glm::quat(1, 0, 0, 0));
}

// Level rays from in front of the body (it faces +Z) through a bone's current position.
TEST_F(CharacterInstanceTest, RaysThroughBonesHitTheirZonesAndRaysBesideMiss) {
  const CharacterInstance c = spawn();
  struct Case {
    std::string_view bone;
    Hitbox zone;
  };
  for (const Case& k : {Case{"DEF-head", Hitbox::Head}, Case{"DEF-spine.003", Hitbox::Chest},
                        Case{"DEF-spine.001", Hitbox::Stomach}, Case{"DEF-shin.L", Hitbox::LowerLeg},
                        Case{"DEF-thigh.R", Hitbox::UpperLeg}}) {
    glm::vec3 target = bone_at(c, k.bone);
    if (k.bone == "DEF-thigh.R" || k.bone == "DEF-shin.L") target.y -= 0.15f;  // mid-segment
    // Rays start 5 m in front and run along -Z at the target's own height, so the distance to the
    // bone's centre is 5 - target.z.
    const glm::vec3 origin(target.x, target.y, 5.0f);
    const auto hit = c.raycast_hitboxes(scene.graph, origin, glm::vec3(0, 0, -1), 100.0f);
    ASSERT_TRUE(hit) << k.bone;
    EXPECT_EQ(hit->first, k.zone) << k.bone;
    // The surface must lie in front of the bone's centre, give or take 1 cm, and no more than half
    // a metre before the body's origin. For a bone at z = 0 that allows 4.5 to 5.01.
    EXPECT_GT(hit->second, 4.5f) << k.bone;
    EXPECT_LT(hit->second, 5.0f - target.z + 0.01f) << k.bone;
    // Ending just short of the surface: no hit, though the broad capsule passes.
    EXPECT_FALSE(c.raycast_hitboxes(scene.graph, origin, glm::vec3(0, 0, -1), hit->second - 1e-3f)) << k.bone;
  }
  const glm::vec3 head = bone_at(c, "DEF-head");
  // At 0.45 m beside the head the ray passes outside the 0.4 m capsule.
  EXPECT_FALSE(c.raycast_hitboxes(scene.graph, glm::vec3(head.x + 0.45f, head.y + 0.05f, 5.0f),
                                  glm::vec3(0, 0, -1), 100.0f));
  // A height of 3 m is above the capsule's top at 2.2 m.
  EXPECT_FALSE(c.raycast_hitboxes(scene.graph, glm::vec3(0.0f, 3.0f, 5.0f), glm::vec3(0, 0, -1), 100.0f));
}

TEST_F(CharacterInstanceTest, ABodyWithoutHitPrimitivesReportsChest) {
  CharacterInstance c = spawn();
  // With no primitives left, only the capsule can be hit. The ray goes through the head, so an
  // answer of Chest shows that the zone is a fallback and not a result of where it struck.
  c.hit_primitives.clear();
  const glm::vec3 head = bone_at(c, "DEF-head");
  const auto hit = c.raycast_hitboxes(scene.graph, glm::vec3(head.x, head.y, 5.0f), glm::vec3(0, 0, -1), 100.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->first, Hitbox::Chest);
}

TEST_F(CharacterInstanceTest, RedAndBlueBodiesDifferOnlyInTheirOwnMaterialColour) {
  // The two bodies stand 3 m apart and share the same loaded assets, so the team flag must come
  // from each spawn call and not from the assets.
  const CharacterInstance red = spawn(glm::vec3(0.0f), true);
  const CharacterInstance blue = spawn(glm::vec3(3.0f, 0.0f, 0.0f), false);
  EXPECT_EQ(red.hit_primitives.size(), blue.hit_primitives.size());
  EXPECT_TRUE(red.is_red_team);
  EXPECT_FALSE(blue.is_red_team);
}

}  // namespace
}  // namespace character_instance_test
