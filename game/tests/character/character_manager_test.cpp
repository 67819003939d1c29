/*
 * Drives a headless CharacterManager with per-player updates and checks the scene graph, the
 * instances and the bone poses it leaves. The fixture builds the manager; its tests feed it
 * CharacterUpdate values, step the scene where physics or animation matters, then read nodes back
 * through the handles kept in CharacterInstance. The pose tests share one pattern: capture local
 * bone transforms, run a pass in two ways or from two starting points, and compare to the bit.
 * Local and global transforms are separate state, so a body's descendants are recomputed before
 * world values are read from bones a test has changed.
 */
#include "game/character/character_manager.hpp"

#include <gtest/gtest.h>

#include <span>
#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "game/character/aim_twist.hpp"
#include "game/character/character_animation.hpp"
#include "game/character/step_pose.hpp"
#include "support/character_fixture.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace character_manager_test {
namespace {

using namespace varlen::game;
using varlen::game::testing::CharacterTest;

constexpr f32 kPi = std::numbers::pi_v<f32>;

// The turn rate grows with the angle left, 8 + 12·|difference| rad/s, up to a cap of 16. A quarter
// turn asks for 26.8, so the cap applies and 1/60 s turns 0.267 rad. With 0.05 rad left the rate
// is 8.6, enough for 0.143 rad, so the body stops on its aim instead of passing it.
TEST(CharacterTurn, BodyFollowsAimAtALimitedRateThroughTheShorterArc) {
  struct Case {
    f32 body, aim, dt, expected;
  };
  // In the last case the gap is 0.1 rad through ±π, not 2π − 0.1: 9.2 rad/s over 1/192 s turns
  // 0.048 rad and leaves the body 0.002 rad short of π.
  const Case cases[] = {
      // 8 + 12·π/2 is above the 16 rad/s cap.
      {1.0f, 1.0f + kPi / 2, 1.0f / 60.0f, 1.0f + 16.0f / 60.0f},
      // A long step turns no faster than 1/60 s does.
      {1.0f, 1.0f + kPi / 2, 0.1f, 1.0f + 16.0f / 60.0f},
      // Close enough to arrive in one step.
      {0.0f, 0.05f, 1.0f / 60.0f, 0.05f},
      // Just across ±π: the short way round, through −π.
      {kPi - 0.05f, -kPi + 0.05f, 1.0f / 192.0f, kPi - 0.05f + (8.0f + 12.0f * 0.1f) / 192.0f},
  };
  // Expected values are written as plain sums, so they pass through the same wrap before they are
  // compared.
  for (const Case& c : cases)
    EXPECT_NEAR(turn_body_yaw(c.body, c.aim, c.dt), wrap_character_angle(c.expected), 1e-5f)
        << c.body << " → " << c.aim;
  // The wrapped range begins at −π and leaves out +π, which gives the heading straight behind a
  // single value.
  EXPECT_NEAR(wrap_character_angle(kPi), -kPi, 1e-6f);
  // An angle more than half a turn out of range comes back by a whole turn: −3π + 0.5 plus 2π is
  // −π + 0.5.
  EXPECT_NEAR(wrap_character_angle(-3 * kPi + 0.5f), -kPi + 0.5f, 1e-5f);
}

class CharacterManagerTest : public CharacterTest {
 protected:
  // The base set-up comes first because the manager is built from the fixture's resources. A
  // failed assertion here makes gtest skip the test body, so no test goes on to dereference an
  // empty manager.
  void SetUp() override {
    CharacterTest::SetUp();
    auto m = CharacterManager::new_headless(*resources);
    ASSERT_TRUE(m) << m.error();
    manager.emplace(std::move(*m));
  }
  // A standing player at `at` with a step of 1/192 s; fields not set here keep the struct's
  // defaults, and tests override what they examine.
  CharacterUpdate update(u32 id, glm::vec3 at = glm::vec3(0.0f)) {
    CharacterUpdate u;
    u.player_id = PlayerId(id);
    u.position = at;
    u.dt = 1.0f / 192.0f;
    return u;
  }
  // Bodies 3 m apart, each aiming `aim_off_body` away from its facing: moving ones take their state
  // with the first update, standing ones with a second.
  struct TurnedBody {
    // Angles in radians; `aim_off_body` is added to `yaw` to give the aim, so it is signed and 0
    // means looking along the body.
    f32 yaw, pitch, aim_off_body;
    AnimationState state;
  };
  // Ids run from 1 in the order of `bodies`, so the first body stands at x = 3, the second at x =
  // 6. Tests that index their results by body rely on this numbering.
  void spawn_turned(std::span<const TurnedBody> bodies, bool moving) {
    u32 id = 1;
    for (const TurnedBody& b : bodies) {
      CharacterUpdate u = update(id, glm::vec3(3.0f * static_cast<f32>(id), 0.2f, -1.0f));
      u.yaw = b.yaw;
      u.pitch = b.pitch;
      if (moving) {
        u.velocity = glm::vec3(2.0f, 0.0f, 1.0f);
      } else {
        // A standing body is spawned in the default state first, so its own state arrives as a
        // change on an existing instance.
        manager->update_player(scene, u);
      }
      u.animation_state = b.state;
      manager->update_player(scene, u);
      // The aim is written straight into the instance, after the last update: sent through an
      // update, it would also turn the body toward it, and a later update would replace it with
      // that update's yaw.
      manager->find(PlayerId(id++))->aim_yaw = b.yaw + b.aim_off_body;
    }
  }
  // Optional because the manager comes from a factory that can fail, and because one test drops it
  // and builds another on a fresh scene.
  std::optional<CharacterManager> manager;
};

TEST_F(CharacterManagerTest, FirstUpdateSpawnsFacingTheAimAndLaterOnesTurnAndMove) {
  CharacterUpdate u = update(7, glm::vec3(1.0f, 0.0f, 2.0f));
  u.yaw = 1.0f;
  manager->update_player(scene, u);
  CharacterInstance* c = manager->find(PlayerId(7));
  ASSERT_TRUE(c);
  // Exact equality: a spawn takes the yaw as it is, with no turn from some default heading.
  EXPECT_EQ(c->body_yaw, 1.0f);
  EXPECT_EQ(c->move_y_local, 0.0f);

  u.yaw = 1.0f + kPi / 2;
  u.dt = 1.0f / 60.0f;
  // Facing is (sin yaw, 0, cos yaw), so this velocity points along the body as it stands before
  // the update. The same update turns the body by 0.267 rad, and cos 0.267 is about 0.96, which is
  // why the forward part is held to 0.95 and not to 1.
  u.velocity = glm::vec3(std::sin(c->body_yaw), 0.0f, std::cos(c->body_yaw)) * 7.0f;
  const f32 before = c->body_yaw;
  manager->update_player(scene, u);
  EXPECT_NEAR(c->body_yaw, before + 16.0f / 60.0f, 1e-5f);
  EXPECT_NEAR(c->aim_yaw, u.yaw, 1e-6f);
  // Forward at 7 m/s standing saturates; sideways nearly nothing.
  EXPECT_GT(c->move_y_local, 0.95f);
  // The world speed keeps its 7 m/s whatever the body's heading, unlike the local parts, which are
  // scaled and saturate.
  EXPECT_NEAR(c->world_horizontal_speed, 7.0f, 1e-4f);

  u.is_crouching = true;
  // Aiming where the body already faces keeps it from turning in this update, so the velocity
  // splits into exactly forward 1 and sideways 0. Crouched, 1.85 m/s is enough for the full 1.
  u.yaw = c->body_yaw;
  u.velocity = glm::vec3(std::sin(c->body_yaw), 0.0f, std::cos(c->body_yaw)) * 1.85f;
  manager->update_player(scene, u);
  EXPECT_NEAR(c->move_y_local, 1.0f, 1e-4f);
  EXPECT_NEAR(c->move_x_local, 0.0f, 1e-4f);
  // The collider is looked up through the same handle as before the crouch: the capsule's upper
  // end changes, while the node stays.
  const auto* capsule = scene.graph.try_get_as<torvu::Collider>(c->collider);
  ASSERT_TRUE(capsule);
  EXPECT_EQ(std::get<torvu::ColliderShape::Capsule>(capsule->shape().value).value.end.y, kCrouchingCapsuleHeight);
}

TEST_F(CharacterManagerTest, DeathDisablesTheColliderAndARespawnEnablesIt) {
  CharacterUpdate u = update(1);
  manager->update_player(scene, u);
  CharacterInstance* c = manager->find(PlayerId(1));
  ASSERT_TRUE(c);
  // Looks the node up again at each call, so every check sees the flag as the latest update left
  // it.
  const auto enabled = [&] { return scene.graph.node(c->collider).base().is_enabled(); };
  u.animation_state = AnimationState::Running;
  manager->update_player(scene, u);
  EXPECT_TRUE(enabled());
  // Death also switches off the state machine and the animation player, so no animation goes on
  // posing the body.
  u.animation_state = AnimationState::Dead;
  manager->update_player(scene, u);
  EXPECT_FALSE(enabled());
  EXPECT_FALSE(scene.graph.node(c->absm).base().is_enabled());
  EXPECT_FALSE(scene.graph.node(c->animation_player).base().is_enabled());
  // A respawn has no call of its own: leaving Dead for a living state is what enables the nodes
  // again.
  u.animation_state = AnimationState::Idle;
  manager->update_player(scene, u);
  EXPECT_TRUE(enabled());
  EXPECT_TRUE(scene.graph.node(c->absm).base().is_enabled());
  EXPECT_EQ(c->current_animation, AnimationState::Idle);
}

TEST_F(CharacterManagerTest, HitReactionTriggersOnceUntilItEnds) {
  CharacterUpdate u = update(1);
  manager->update_player(scene, u);
  CharacterInstance* c = manager->find(PlayerId(1));
  u.hit_react = true;
  u.yaw = 0.0f;
  manager->update_player(scene, u);
  EXPECT_EQ(c->hit_react_state.progress, 1.0f);
  // With yaw 0 the body faces +Z, so the reaction's world direction is straight back, −Z.
  EXPECT_NEAR(glm::length(c->hit_react_state.world_dir - glm::vec3(0, 0, -1)), 0.0f, 1e-6f);
  // Stands for a reaction partway through. The flag is still raised in the next update, and a
  // manager that went by its level instead of its rise would put progress back to 1.
  c->hit_react_state.progress = 0.25f;
  manager->update_player(scene, u);
  EXPECT_EQ(c->hit_react_state.progress, 0.25f);
  // One update with the flag down re-arms the trigger; the next raised flag then starts from 1
  // again.
  u.hit_react = false;
  manager->update_player(scene, u);
  u.hit_react = true;
  manager->update_player(scene, u);
  EXPECT_EQ(c->hit_react_state.progress, 1.0f);
}

TEST_F(CharacterManagerTest, NonFiniteUpdatesAreRefusedAndChangeNothing) {
  manager->update_player(scene, update(1, glm::vec3(1.0f, 0.0f, 0.0f)));
  CharacterInstance* c = manager->find(PlayerId(1));
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  // Each pass spoils a single field of an otherwise valid update, so a check left out for one
  // field shows up alone and isn't covered by the others.
  for (int field = 0; field < 5; ++field) {
    CharacterUpdate u = update(1, glm::vec3(1.0f, 0.0f, 0.0f));
    if (field == 0) u.position.y = nan;
    if (field == 1) u.yaw = inf;
    if (field == 2) u.pitch = nan;
    if (field == 3) u.velocity.x = -inf;
    if (field == 4) u.dt = nan;
    manager->update_player(scene, u);
    EXPECT_EQ(scene.graph.node(c->root).base().local_transform().position().get(), glm::vec3(1.0f, 0.0f, 0.0f));
    // Angles and speeds carry over from update to update, and a NaN that got into one would
    // survive the arithmetic of the finite updates after it.
    EXPECT_TRUE(std::isfinite(c->body_yaw) && std::isfinite(c->aim_pitch) && std::isfinite(c->move_x_local));
  }
  // Never spawned from a non-finite first sight either.
  CharacterUpdate fresh = update(2);
  fresh.position.x = nan;
  manager->update_player(scene, fresh);
  EXPECT_FALSE(manager->find(PlayerId(2)));
}

TEST_F(CharacterManagerTest, RemoveStalePlayersKeepsOnlyThePresentOnes) {
  for (u32 id : {1u, 2u, 3u}) manager->update_player(scene, update(id, glm::vec3(3.0f * id, 0.0f, 0.0f)));
  // Taken before the removal, since the instance holding it is gone afterwards. The handle then
  // shows that the body's root left the graph too, not just the manager's map.
  const NodeHandle root2 = manager->find(PlayerId(2))->root;
  const PlayerId keep[] = {PlayerId(1), PlayerId(3)};
  manager->remove_stale_players(scene.graph, keep);
  EXPECT_EQ(manager->characters().size(), 2u);
  EXPECT_FALSE(scene.graph.try_get_node(root2));
  // An empty list means that nobody is present, so everyone goes; it isn't read as "no
  // information".
  manager->remove_stale_players(scene.graph, {});
  EXPECT_TRUE(manager->characters().empty());
}

// The list of who is present may come in any order: a server's is not sorted.
TEST_F(CharacterManagerTest, RemoveStalePlayersTakesTheListInAnyOrder) {
  // A lookup that assumed sorted input would fail on the first list: a binary search for 2 in {4,
  // 2} ends at the 4 and would drop player 2.
  const std::vector<PlayerId> lists[] = {{PlayerId(4), PlayerId(2)}, {PlayerId(2), PlayerId(4)}};
  for (const std::vector<PlayerId>& present : lists) {
    // On the second pass players 1 and 3 are spawned anew while 2 and 4 get an ordinary update, so
    // both lists start from four bodies.
    for (u32 id : {1u, 2u, 3u, 4u})
      manager->update_player(scene, update(id, glm::vec3(3.0f * id, 0.0f, 0.0f)));
    manager->remove_stale_players(scene.graph, present);
    EXPECT_EQ(manager->characters().size(), 2u);
    EXPECT_TRUE(manager->find(PlayerId(2)) && manager->find(PlayerId(4)));
    EXPECT_FALSE(manager->find(PlayerId(1)) || manager->find(PlayerId(3)));
  }
}

TEST_F(CharacterManagerTest, CastsListBodiesNearestFirstWithoutTheShooter) {
  // Three bodies in a row along −Z from the shooter, who stands inside the first.
  for (u32 id : {1u, 2u, 3u}) manager->update_player(scene, update(id, glm::vec3(0.0f, 0.0f, -3.0f * id + 3.0f)));
  step();
  // The ray starts 0.3 m in front of the first body's centre line, within the shooter. Bodies
  // stand at z = 0, −3 and −6, so without the exclusion the shooter could count as a hit.
  const glm::vec3 origin(0.0f, 1.3f, 0.3f), direction(0.0f, 0.0f, -1.0f);
  const auto hits = manager->raycast_all_sorted(scene.graph, PlayerId(1), origin, direction, 100.0f);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].player, PlayerId(2));
  EXPECT_EQ(hits[1].player, PlayerId(3));
  EXPECT_LT(hits[0].distance, hits[1].distance);
  // The bodies have the same shape and stand 3 m apart, so the ray enters them 3 m apart as well.
  EXPECT_NEAR(hits[1].distance - hits[0].distance, 3.0f, 0.05f);

  // With the first two excluded, the single-hit cast has to pass through player 2 and report
  // player 3, at exactly the distance the sorted cast gave.
  const auto nearest = manager->raycast_hitboxes_excluding(scene.graph, {PlayerId(1), PlayerId(2)}, origin,
                                                           direction, 100.0f);
  ASSERT_TRUE(nearest);
  EXPECT_EQ(nearest->player, PlayerId(3));
  EXPECT_EQ(nearest->distance, hits[1].distance);
  // Distances are in units of the direction's length.
  const auto doubled = manager->raycast_all_sorted(scene.graph, PlayerId(1), origin, direction * 2.0f, 100.0f);
  ASSERT_EQ(doubled.size(), 2u);
  // The same body is reached at half the number when the direction is twice as long, so a caller
  // who wants metres must pass a unit direction.
  EXPECT_NEAR(doubled[0].distance, hits[0].distance * 0.5f, 1e-4f);
}

TEST_F(CharacterManagerTest, AimTwistAndLookAtTurnLivingBodiesTowardTheirAim) {
  struct Case {
    const char* name;
    f32 pitch, aim_off_body;
    bool dead, expect_chest_turned, expect_head_turned;
  };
  // Pitch alone turns the head but not the chest, whose heading about the vertical is what gets
  // compared. An aim 0.8 rad aside turns both, and a dead body ignores both angles.
  const Case cases[] = {
      {"looking along the body", 0.0f, 0.0f, false, false, false},
      {"pitched up", 1.0f, 0.0f, false, false, true},
      {"aiming beside the body", 0.0f, 0.8f, false, true, true},
      {"dead", 1.0f, 0.8f, true, false, false},
  };
  u32 id = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CharacterUpdate u = update(id, glm::vec3(4.0f * static_cast<f32>(id), 0.0f, 0.0f));
    u.pitch = k.pitch;
    manager->update_player(scene, u);
    // The body is spawned alive and then dies, so the dead case has the same instance and chains
    // as the living ones.
    if (k.dead) {
      u.animation_state = AnimationState::Dead;
      manager->update_player(scene, u);
    }
    CharacterInstance* c = manager->find(PlayerId(id++));
    ASSERT_TRUE(c && c->look_at_chain && c->aim_twist_chain);
    step();
    scene.graph.update_hierarchical_data_for_descendants(c->root);
    const auto bones = enumerate_descendants(scene.graph, c->root);
    // The twist is laid over whatever pose the bones hold, so a second twist without restoring
    // this one would add to the first.
    const CapturedPose rest = capture_bones(scene.graph, bones);
    const NodeHandle chest = c->aim_twist_chain->spine_003, head = c->look_at_chain->head;
    // The chest's heading after the twist toward `aim`, from the same starting pose each time.
    const auto twisted_chest = [&](f32 aim) {
      apply_pose(scene.graph, bones, *rest);
      scene.graph.update_hierarchical_data_for_descendants(c->root);
      c->aim_yaw = aim;
      manager->apply_aim_twist_all(scene.graph);
      scene.graph.update_hierarchical_data_for_descendants(c->root);
      return aim_twist::heading(*world_rotation(scene.graph, chest));
    };
    // The baseline is the chest twisted for an aim along the body, not the raw animated chest,
    // which may itself be held at an angle to the body.
    const f32 along = twisted_chest(c->body_yaw);
    // Must come last of the two: it leaves the twisted pose and the case's aim in place for the
    // look-at below.
    const f32 beside = twisted_chest(c->body_yaw + k.aim_off_body);
    EXPECT_EQ(std::fabs(aim_twist::wrap_angle(beside - along)) > 0.1f, k.expect_chest_turned) << beside - along;

    // Read after the twist, so the difference measured below is the look-at's share alone and
    // leaves out what the chest passed on to the head.
    const glm::quat head_turn = *world_rotation(scene.graph, head);
    const glm::vec3 head_at = *world_position(scene.graph, head);
    manager->apply_look_at_all(scene.graph);
    scene.graph.update_hierarchical_data_for_descendants(c->root);
    // The angle between two rotations is 2·acos|q·p|. The absolute value is needed because q and
    // −q are the same turn, and the cap at 1 keeps a rounding excess from making acos return NaN.
    const f32 turned =
        2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(*world_rotation(scene.graph, head), head_turn))));
    EXPECT_EQ(turned > 0.1f, k.expect_head_turned) << turned;
    // A pitched head swings about the spine: its hitbox moves with it.
    const f32 moved = glm::length(*world_position(scene.graph, head) - head_at);
    // The head's movement is asked for under pitch alone; the case that aims aside without pitch
    // makes no claim about it.
    if (k.expect_head_turned && k.pitch != 0.0f) {
      EXPECT_GT(moved, 0.02f);
    }
    if (!k.expect_head_turned) {
      // Exactly 0, not nearly: a body that needs no look-at must have its head left untouched.
      EXPECT_EQ(moved, 0.0f);
    }
  }
}

// Turning bodies whose transforms are stale gives, to the bit, the pose and (once the bodies are
// recomputed) the transforms of turning them with every body recomputed before each turn.
TEST_F(CharacterManagerTest, TurningStaleBodiesEndsWhereTurningCurrentOnesEnds) {
  const TurnedBody bodies[] = {{0.3f, 0.9f, 0.6f, AnimationState::Running},
                               {2.0f, -0.7f, -0.9f, AnimationState::CrouchWalking},
                               {-1.2f, 0.2f, 0.0f, AnimationState::Shooting},
                               {0.8f, 0.5f, 0.7f, AnimationState::Dead}};
  spawn_turned(bodies, true);
  // Twenty steps let the clips run, so the captured poses are animated ones that differ between
  // the states.
  for (int i = 0; i < 20; ++i) step();
  std::vector<std::vector<NodeHandle>> bones;
  std::vector<CapturedPose> animated;
  for (auto& [pid, c] : manager->characters()) {
    bones.push_back(enumerate_descendants(scene.graph, c.root));
    animated.push_back(capture_bones(scene.graph, bones.back()));
  }
  const auto recompute_all = [&] {
    for (auto& [pid, c] : manager->characters()) scene.graph.update_hierarchical_data_for_descendants(c.root);
  };
  // Writes the local transforms back and leaves the globals alone, which is how stale bodies are
  // made further down.
  const auto pose_all = [&] {
    for (usize i = 0; i < bones.size(); ++i) apply_pose(scene.graph, bones[i], *animated[i]);
  };
  const auto globals = [&] {
    std::vector<glm::mat4> out;
    for (const auto& list : bones)
      for (const NodeHandle h : list) out.push_back((*scene.graph.try_get_node(h))->base().global_transform());
    return out;
  };
  // With every body current before each turn.
  pose_all();
  // The reference order is pose, recompute, twist, recompute, look-at, recompute. The look-at
  // starts from the twisted chest, so the middle recomputation can't be left out here.
  recompute_all();
  manager->apply_aim_twist_all(scene.graph);
  recompute_all();
  manager->apply_look_at_all(scene.graph);
  recompute_all();
  std::vector<CapturedPose> current;
  for (const auto& list : bones) current.push_back(capture_bones(scene.graph, list));
  const std::vector<glm::mat4> current_globals = globals();
  // From transforms left by another pose.
  for (usize i = 0; i < bones.size(); ++i) apply_pose(scene.graph, bones[i], *current[(i + 1) % bones.size()]);
  // Every body now has globals of its neighbour's turned pose: body 0 those of body 1, and body 3
  // those of body 0. This works because the bodies list the same bones in the same order.
  recompute_all();
  // Puts the right local pose back with no recomputation after it, so the turn below meets globals
  // that don't belong to the locals.
  pose_all();
  manager->turn_toward_aims(scene.graph);
  for (usize i = 0; i < bones.size(); ++i) {
    EXPECT_TRUE(*capture_bones(scene.graph, bones[i]) == *current[i]) << "body " << i;
    // Guards against a pass that turns nothing and so trivially matches. It fails if a living body
    // still has its animated pose; index 3 is the dead one, which holds as long as the characters
    // are visited in id order.
    EXPECT_FALSE(*current[i] == *animated[i] && i < 3) << "body " << i << " turned";
  }
  recompute_all();
  EXPECT_TRUE(globals() == current_globals);
}

// The look-at turns the head after the bodies were brought up to date: what the pass leaves for the
// heads (their hitboxes, the nameplates above them) is what a recomputation of each body gives.
TEST_F(CharacterManagerTest, TheStepsPoseLeavesEveryHeadWhereItsTurnedBodyPutsIt) {
  const TurnedBody bodies[] = {{0.3f, 0.9f, 0.6f, AnimationState::Running},
                               {2.0f, -0.7f, -0.9f, AnimationState::CrouchWalking},
                               {-1.2f, 0.2f, 0.0f, AnimationState::Idle},
                               {0.8f, 0.5f, 0.7f, AnimationState::Dead}};
  spawn_turned(bodies, false);
  f64 now = 0.0;
  for (int i = 0; i < 6; ++i) {
    step();
    // The clock moves by the same 1/192 s that is passed as the step, since the pose pass takes
    // both.
    now += 1.0 / 192.0;
    pose_after_step(scene.graph, *manager, 1.0f / 192.0f, now);
  }
  u32 turned = 0;
  for (auto& [pid, c] : manager->characters()) {
    ASSERT_TRUE(c.look_at_chain);
    // Copied before the recomputation, which overwrites the very matrix under test.
    const glm::mat4 head = (*scene.graph.try_get_node(c.look_at_chain->head))->base().global_transform();
    scene.graph.update_hierarchical_data_for_descendants(c.root);
    const glm::mat4 recomputed = (*scene.graph.try_get_node(c.look_at_chain->head))->base().global_transform();
    EXPECT_TRUE(head == recomputed) << "player " << pid.value;
    // The dead body is compared as well but not counted; three living ones prove that the loop met
    // bodies whose heads the look-at may turn.
    if (c.current_animation != AnimationState::Dead) ++turned;
  }
  EXPECT_EQ(turned, 3u);
}

// The machines evaluated on a pool's threads pose every bone as evaluating them one by one does,
// to the bit, with bodies posed at every rate and some dead among them.
TEST_F(CharacterManagerTest, MachinesEvaluatedOnAPoolPoseEveryBoneAsTheSerialPassDoes) {
  const AnimationState states[] = {AnimationState::Running, AnimationState::CrouchWalking, AnimationState::Idle,
                                   AnimationState::Shooting, AnimationState::Dead, AnimationState::Reloading};
  const BodyDrawing drawings[] = {BodyDrawing::Whole, BodyDrawing::Far, BodyDrawing::Tiny,
                                  BodyDrawing::WholeWithFarShadow};
  const std::string_view strides[] = {"LocoGroundFwdW", "LocoGroundRightW", "LocoGroundBwdLW", "LocoGroundFwdSprintW"};
  // Builds the same twelve bodies in an empty scene on each call, so two runs differ in the pool
  // alone. Poses come back step after step: body b at step s is at index 12·s + b.
  const auto run = [&](torvu::TaskPool* pool) {
    // The manager goes before the scene is replaced, because its characters hold handles into the
    // old one.
    manager.reset();
    scene = torvu::Scene::make_new();
    auto made = CharacterManager::new_headless(*resources);
    EXPECT_TRUE(made) << made.error();
    manager.emplace(std::move(*made));
    std::vector<TurnedBody> bodies;
    for (u32 i = 0; i < 12; ++i)
      bodies.push_back({0.4f * static_cast<f32>(i), 0.1f * static_cast<f32>(i % 5) - 0.2f,
                        0.3f * static_cast<f32>(i % 3) - 0.3f, states[i % std::size(states)]});
    spawn_turned(bodies, true);
    u32 n = 0;
    for (auto& [pid, c] : manager->characters_mut()) {
      EXPECT_TRUE(c.absm.is_some());
      c.body_drawing = drawings[n % std::size(drawings)];
      // Out of view are bodies 3 and 10; at half rate are 1, 6 and 11. The differing periods mix
      // these flags with the states and drawings, so that bodies skipped in a step sit among
      // bodies that are posed.
      c.in_view = n % 7 != 3;
      c.half_rate_pose = n % 5 == 1;
      // A stride in a direction of the body's own, so that the clips move the bones.
      auto& params = character_machine(scene.graph, c.absm)->parameters_mut();
      params.set("LocoGroundIdleW", torvu::machine::Parameter::weight(0.0f));
      params.set(strides[n % std::size(strides)], torvu::machine::Parameter::weight(1.0f));
      ++n;
    }
    std::vector<CapturedPose> poses;
    f64 now = 0.0;
    for (int i = 0; i < 9; ++i) {
      step();
      now += 1.0 / 64.0;
      pose_after_step(scene.graph, *manager, 1.0f / 64.0f, now, pool);
      for (auto& [pid, c] : manager->characters())
        poses.push_back(capture_bones(scene.graph, enumerate_descendants(scene.graph, c.root)));
    }
    return poses;
  };
  const std::vector<CapturedPose> serial = run(nullptr);
  ASSERT_EQ(serial.size(), 9u * 12u);
  usize moved = 0;
  // Compares each body's first pose with its ninth. Were the bodies frozen, the serial and pooled
  // runs would agree without proving anything.
  for (usize b = 0; b < 12; ++b) moved += *serial[b] == *serial[8 * 12 + b] ? 0 : 1;
  EXPECT_GE(moved, 6u) << "the clips move most bodies";
  // One thread tests the pooled path without concurrency between workers; four add it, so a
  // failure in the second alone points to the threading.
  for (const usize threads : {1, 4}) {
    torvu::TaskPool pool(threads);
    const std::vector<CapturedPose> pooled = run(&pool);
    ASSERT_EQ(pooled.size(), serial.size());
    for (usize i = 0; i < serial.size(); ++i)
      EXPECT_TRUE(*pooled[i] == *serial[i]) << threads << " threads, step " << i / 12 << " body " << i % 12;
  }
}

// The blend asks the graph to recompute only the bones it moves: a bone whose scale, place or turn
// alone moves has its subtree's globals brought up to date by the scene's update, as recomputing
// the body gives them; a bone blended to where it stands (or to the same turn of the other sign)
// is left alone.
TEST_F(CharacterManagerTest, BlendedBonesThatMoveInOneWayAloneAreRecomputedByTheUpdate) {
  const TurnedBody bodies[] = {{0.3f, 0.2f, 0.4f, AnimationState::Running}};
  spawn_turned(bodies, true);
  f64 now = 0.0;
  for (int i = 0; i < 3; ++i) {
    step();
    now += 1.0 / 64.0;
    pose_after_step(scene.graph, *manager, 1.0f / 64.0f, now);
  }
  CharacterInstance& c = manager->characters_mut().begin()->second;
  BoneSnapshot& snap = c.bone_snapshot;
  // Bones up to index 7 are changed below.
  ASSERT_GE(snap.bones.size(), 8u);
  // At the newer pose, then once more: nothing left to move.
  blend_recorded_poses(scene.graph, *manager, now + 1.0);
  step();
  const std::vector<NodeHandle> bones = snap.bones;
  const CapturedPose settled = capture_bones(scene.graph, bones);
  // The time lies a second past the last step, so the blend ends on the newer pose, where the
  // bones already stand.
  blend_recorded_poses(scene.graph, *manager, now + 1.0);
  EXPECT_TRUE(*capture_bones(scene.graph, bones) == *settled);

  // One kind of change per bone: scale on 2, position on 4, rotation on 6. A comparison that
  // overlooked one of the three would leave that bone's subtree with old globals.
  snap.curr_scale[2] *= 1.25f;
  snap.curr_pos[4] += glm::vec3(0.0f, 0.05f, 0.0f);
  snap.curr_rot[6] = glm::normalize(snap.curr_rot[6] * glm::angleAxis(0.3f, glm::vec3(1.0f, 0.0f, 0.0f)));
  const auto local = [&](usize i) -> const torvu::Transform& {
    return (*scene.graph.try_get_node(bones[i]))->base().local_transform();
  };
  // Held by value, since the blend may write to the transform it is read from.
  const glm::quat turn7 = local(7).rotation().get();
  snap.curr_rot[7] = -turn7;
  // Both recorded poses get the negated quaternion, so the blend runs between equal values and
  // arrives at −turn7, the same rotation with other numbers.
  snap.prev_rot[7] = -turn7;
  blend_recorded_poses(scene.graph, *manager, now + 1.0);
  EXPECT_EQ(local(2).scale().get(), snap.curr_scale[2]);
  EXPECT_EQ(local(4).position().get(), snap.curr_pos[4]);
  EXPECT_EQ(local(6).rotation().get(), snap.curr_rot[6]);
  // Compared by components, not as a rotation: a written −turn7 would fail, so this shows that the
  // bone was skipped.
  EXPECT_EQ(local(7).rotation().get(), turn7) << "the same turn is not written again";
  // The step's own update has to bring the moved subtrees up to date. Its globals are saved before
  // the full recomputation, which would hide a bone that was missed.
  step();
  std::vector<glm::mat4> updated;
  for (const NodeHandle b : bones) updated.push_back((*scene.graph.try_get_node(b))->base().global_transform());
  scene.graph.update_hierarchical_data_for_descendants(c.root);
  for (usize i = 0; i < bones.size(); ++i)
    EXPECT_TRUE(updated[i] == (*scene.graph.try_get_node(bones[i]))->base().global_transform()) << "bone " << i;
}

TEST_F(CharacterManagerTest, HeadlessBodiesKeepTheirPlaceholderWeapon) {
  CharacterUpdate u = update(1);
  u.weapon = static_cast<u8>(WeaponType::Rifle);
  manager->update_player(scene, u);
  // The second update asks for the same rifle again, to show that the request isn't taken up late
  // either.
  manager->update_player(scene, u);
  const CharacterInstance* c = manager->find(PlayerId(1));
  EXPECT_FALSE(c->current_weapon_type);
  EXPECT_EQ(scene.graph.node(c->weapon).parent(), c->hand_bone);
  EXPECT_TRUE(c->back_bomb.is_none());
}

}  // namespace
}  // namespace character_manager_test
