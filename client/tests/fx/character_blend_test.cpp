/*
 * Checks how a character's animation state, movement and weapon turn into blend weights, and how
 * those weights reach the animation machine in the scene. The first tests call the pure functions
 * with plain numbers: targets for the legs and the upper body, the conversion for a chain of
 * blends, hit reaction and stride rate. The scene tests then run blend_character on a real
 * character instance, which moves the instance's stored weights towards those targets on each call
 * and writes the result as named machine parameters. Because that state lives in the instance,
 * each scene test depends on the number of blends already made.
 */
#include "client/fx/character_blend.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/character/character_animation.hpp"
#include "game/character/character_manager.hpp"
#include "support/character_fixture.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::client {
namespace character_blend_test {

using game::AnimationState;
using S = AnimationState;
using game::usize;
using game::WeaponType;
constexpr f32 kPi = std::numbers::pi_v<f32>;

TEST(CharacterBlend, DirectionalBlendSplitsTheMoveBetweenTheTwoNearestDirections) {
  // Angles run clockwise from straight ahead, so x is the sine and y the cosine. Neighbouring
  // directions are 45 degrees apart: at 45.1 the next one gets 0.1 / 45 = 0.00222.
  const f32 d451 = 45.1f * kPi / 180.0f;
  struct Case {
    const char* what;
    f32 x, y;
    std::array<f32, 9> expected;  // idle, forward, then clockwise
  };
  // A move shorter than full length leaves the rest to idle, so half ahead gives 0.5 and 0.5. A
  // very small one, 0.04, counts as standing still. The last direction shares with forward across
  // the wrap: about 5.74 degrees left of ahead gives 5.74 / 45 = 0.1275 to slot 8.
  const Case cases[] = {
      {"still", 0.04f, 0.0f, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"half ahead", 0.0f, 0.5f, {0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0}},
      {"diagonal forward-right", 0.70710678f, 0.70710678f, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"45.1 degrees", std::sin(d451), std::cos(d451), {0, 0, 0.99778f, 0.00222f, 0, 0, 0, 0, 0}},
      {"straight back", 0.0f, -1.0f, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"left", -1.0f, 0.0f, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"just left of ahead", -0.1f, 0.995f, {0, 0.87246f, 0, 0, 0, 0, 0, 0, 0.12754f}},
  };
  for (const Case& c : cases) {
    const auto blend = directional_blend(c.x, c.y);
    for (usize i = 0; i < 9; ++i) EXPECT_NEAR(blend[i], c.expected[i], 1e-4f) << c.what << " [" << i << "]";
  }
}

TEST(CharacterBlend, TheForwardWeightSplitsIntoWalkJogAndSprintByGroundSpeed) {
  const struct {
    f32 speed, jog, walk, sprint;
  } cases[] = {{2.0f, 0.0f, 1.0f, 0.0f}, {4.0f, 0.5f, 0.5f, 0.0f}, {7.5f, 0.5f, 0.0f, 0.5f}, {9.0f, 0.0f, 0.0f, 1.0f},
               {12.0f, 0.0f, 0.0f, 1.0f}};
  // Slot 1 is the jog, 9 the walk and 10 the sprint. They share the forward weight and add up to 1
  // in each row, and speeds past 9 stay at a full sprint.
  for (const auto& c : cases) {
    const LocoWeights w = locomotion_targets(S::Running, false, 0.0f, 1.0f, c.speed);
    EXPECT_NEAR(w[1], c.jog, 1e-6f) << c.speed;
    EXPECT_NEAR(w[9], c.walk, 1e-6f) << c.speed;
    EXPECT_NEAR(w[10], c.sprint, 1e-6f) << c.speed;
  }
  // Crouched motion and crouched states use the crouch block; the air and the bomb their own.
  EXPECT_EQ(locomotion_targets(S::Walking, true, 0.0f, 1.0f, 3.0f)[12], 1.0f);
  // The crouch flag is not needed for a state that is itself crouched: it is false here and slot
  // 11 still gets the whole weight.
  EXPECT_EQ(locomotion_targets(S::CrouchIdle, false, 0.0f, 0.0f, 0.0f)[11], 1.0f);
  const std::pair<S, usize> single[] = {{S::Jumping, 20}, {S::Falling, 21}, {S::Landing, 22}, {S::Planting, 24},
                                        {S::Defusing, 24}};
  for (const auto& [state, index] : single) {
    // The call deliberately passes a crouch, a sideways move and a speed of 5. The state must
    // override all three and put its whole weight into one slot, which planting and defusing
    // share.
    const LocoWeights w = locomotion_targets(state, true, 1.0f, 0.0f, 5.0f);
    for (usize i = 0; i < w.size(); ++i) EXPECT_EQ(w[i], i == index ? 1.0f : 0.0f);
  }
}

TEST(CharacterBlend, ChainParametersMixEachWeightIntoWhatCameBefore) {
  LocoWeights one{}, halves{}, none{};
  one[0] = 1.0f;
  halves[0] = halves[1] = 0.5f;
  // Each parameter is a weight divided by the sum of the weights up to and including it. For two
  // halves that gives 0.5 / 0.5 = 1 and then 0.5 / 1.0 = 0.5. With no weight at all the result
  // must be 0, not the NaN of 0 / 0.
  const LocoWeights a = chain_parameters(one), b = chain_parameters(halves), c = chain_parameters(none);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(b[0], 1.0f);
  EXPECT_EQ(b[1], 0.5f);
  for (usize i = 2; i < a.size(); ++i) EXPECT_EQ(a[i] + b[i], 0.0f);
  for (const f32 v : c) EXPECT_EQ(v, 0.0f);
}

TEST(CharacterBlend, UpperBodyTargetsHitReactionAndStrideRates) {
  // These weights need not add up to 1. While aiming, the neutral slot stays at 1 and the pitch
  // slots come on top of it: 0.75 gives half of one, and -3 is held at a full 1 of the other. The
  // knife and the action states ignore pitch, and defusing leaves the upper body with no weight.
  const struct {
    S state;
    std::optional<WeaponType> weapon;
    f32 pitch;
    UpperWeights expected;
  } cases[] = {
      {S::Idle, WeaponType::Rifle, 0.75f, {1, 0, 0.5f, 0, 0, 0, 0, 0}},
      {S::Walking, std::nullopt, -3.0f, {1, 1, 0, 0, 0, 0, 0, 0}},
      {S::Running, WeaponType::Knife, 1.0f, {0, 0, 0, 1, 0, 0, 0, 0}},
      {S::Reloading, WeaponType::Rifle, 0.0f, {0, 0, 0, 0, 1, 0, 0, 0}},
      {S::Shooting, WeaponType::Rifle, 0.0f, {0, 0, 0, 0, 0, 1, 0, 0}},
      {S::Throwing, WeaponType::HE, 0.0f, {0, 0, 0, 0, 0, 0, 1, 0}},
      {S::KnifeAttacking, WeaponType::Knife, 0.0f, {0, 0, 0, 0, 0, 0, 0, 1}},
      {S::Defusing, WeaponType::Rifle, 1.0f, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(upper_body_targets(c.state, c.weapon, c.pitch), c.expected);

  // With dt = 1/60 the reaction closes a third of the gap a step while active, a twelfth after.
  f32 p = 0.0f;
  // Three steps leave (2/3)^3 = 8/27 of the gap, so p ends near 0.704.
  for (int i = 0; i < 3; ++i) p = step_hit_react(p, true, 1.0f / 60.0f);
  EXPECT_NEAR(p, 1.0f - std::pow(2.0f / 3.0f, 3.0f), 1e-5f);
  EXPECT_NEAR(step_hit_react(1.0f, false, 1.0f / 60.0f), 11.0f / 12.0f, 1e-6f);
  // At 20 per second, a step of a whole second would close twenty times the gap. The share is
  // limited to 1, so a long frame lands on the target without overshooting.
  EXPECT_EQ(step_hit_react(0.2f, true, 1.0f), 1.0f);

  // The rate never drops to 0 at rest and stops rising at high speed. One stride a second comes at
  // 4.665 upright but already at 0.88 when crouched.
  const struct {
    f32 speed;
    bool crouched;
    f32 rate;
  } rates[] = {{0.0f, false, 0.625f}, {4.665f, false, 1.0f}, {20.0f, false, 1.75f},
               {0.0f, true, 0.25f},   {0.88f, true, 1.0f},    {10.0f, true, 2.5f}};
  for (const auto& r : rates) EXPECT_NEAR(stride_rate(r.speed, r.crouched), r.rate, 1e-5f) << r.speed;
}

class CharacterBlendScene : public game::testing::CharacterTest {
 protected:
  // The base fixture goes first because it supplies the resources used on the next line. A failed
  // assertion in SetUp makes gtest skip the test body, so the tests can rely on player 2 existing
  // with a pistol.
  void SetUp() override {
    CharacterTest::SetUp();
    auto m = game::CharacterManager::new_with_cosmetics(*resources);
    ASSERT_TRUE(m) << m.error();
    manager.emplace(std::move(*m));
    game::CharacterUpdate u;
    u.player_id = game::PlayerId(2);
    u.weapon = static_cast<game::u8>(WeaponType::Pistol);
    u.dt = 1.0f / 60.0f;
    manager->update_player(scene, u);
    step();
  }
  game::CharacterInstance& c() { return *manager->find(game::PlayerId(2)); }
  // Returns -1 when the machine or the parameter is absent, or when the parameter is not a weight.
  // Real weights are not negative, so -1 cannot be mistaken for one.
  f32 parameter(std::string_view name) {
    const auto* machine = game::character_machine(scene.graph, c().absm);
    const torvu::machine::Parameter* p = machine ? machine->parameters().get(name) : nullptr;
    return p && p->as_weight() ? *p->as_weight() : -1.0f;
  }
  // Twice the arctangent of x over w gives the full angle only for a rotation about the x axis
  // alone.
  f32 weapon_tilt() {
    const glm::quat q = scene.graph[c().weapon].base().local_transform().rotation().get();
    return 2.0f * std::atan2(q.x, q.w);
  }
  std::optional<game::CharacterManager> manager;
};

TEST_F(CharacterBlendScene, ASwitchedWeightSettlesAtTheSmoothingRateAndReachesTheMachine) {
  // Each step closes dt / 0.08 of the gap. At 1/60 that is 0.208, and 0.792^n first falls below
  // 0.1 at n = 10. At 1/192 it is 0.065 and takes 35 steps. Both come to between 0.16 and 0.19
  // seconds.
  const struct {
    f32 dt;
    int steps_to_nine_tenths;
  } cases[] = {{1.0f / 60.0f, 10}, {1.0f / 192.0f, 35}};
  for (const auto& test : cases) {
    c().target_animation = S::Jumping;
    // Each pass starts from pure idle, since the weights left by the previous pass would change
    // the number of steps.
    c().current_loco_weights.assign(25, 0.0f);
    c().current_loco_weights[0] = 1.0f;
    int crossed = 0;
    for (int n = 1; n <= 40 && !crossed; ++n) {
      blend_character(scene.graph, c(), test.dt);
      if (c().current_loco_weights[20] > 0.9f) crossed = n;
    }
    EXPECT_EQ(c().current_animation, S::Jumping) << "the target state was applied";
    EXPECT_EQ(crossed, test.steps_to_nine_tenths) << test.dt;
    const f32 k = test.dt / 0.08f;
    EXPECT_NEAR(c().current_loco_weights[20], 1.0f - std::pow(1.0f - k, static_cast<f32>(crossed)), 1e-4f);
    // Idle first in the chain takes all of its own; the jump weight mixes in by its share.
    EXPECT_EQ(parameter("LocoGroundIdleW"), 1.0f);
    const f32 w0 = c().current_loco_weights[0], w20 = c().current_loco_weights[20];
    EXPECT_NEAR(parameter("LocoJumpingW"), w20 / (w0 + w20), 1e-5f);
    EXPECT_EQ(parameter("LocoFallingW"), 0.0f);
    // Going back to idle makes the next pass switch to jumping again, instead of finding the state
    // already applied.
    c().target_animation = S::Idle;
    blend_character(scene.graph, c(), test.dt);
  }
}

TEST_F(CharacterBlendScene, TheHitWeightStaysUnderItsScaleAndADeadBodyKeepsItsLocomotion) {
  c().hit_react_active = true;
  // Sixty steps bring the progress practically to 1, so what remains is the scale: the parameter
  // levels off at 0.4.
  for (int i = 0; i < 60; ++i) {
    blend_character(scene.graph, c(), 1.0f / 60.0f);
    EXPECT_LE(parameter("HitReactW"), 0.4f);
  }
  EXPECT_NEAR(parameter("HitReactW"), 0.4f, 1e-4f);

  c().target_animation = S::Walking;
  c().move_y_local = 1.0f;
  c().world_horizontal_speed = 4.0f;
  for (int i = 0; i < 30; ++i) blend_character(scene.graph, c(), 1.0f / 60.0f);
  const f32 walk = parameter("LocoGroundFwdWalkW");
  EXPECT_GT(walk, 0.1f);
  c().target_animation = S::Dead;
  c().hit_react_active = false;
  // The reaction had stayed active, so it starts falling from 0.4. Ten steps at 11/12 each leave
  // 0.419 of it, about 0.168 and under the limit of 0.2.
  for (int i = 0; i < 10; ++i) blend_character(scene.graph, c(), 1.0f / 60.0f);
  EXPECT_EQ(parameter("LocoGroundFwdWalkW"), walk) << "the last locomotion parameters stay";
  EXPECT_LT(parameter("HitReactW"), 0.2f) << "the hit weight goes on falling";
}

TEST_F(CharacterBlendScene, WeightsFollowTheirNamesWhenTheMachinesParametersAreRearranged) {
  c().hit_react_active = true;
  // These blends run on the original layout. Any place remembered from them would be wrong after
  // the rearrangement below, so weights have to be matched by name.
  for (int i = 0; i < 3; ++i) blend_character(scene.graph, c(), 1.0f / 60.0f);
  auto* machine = game::character_machine(scene.graph, c().absm);
  ASSERT_TRUE(machine);
  // A parameter of someone else's put first moves every other one a place on; one is taken out.
  auto& definitions = machine->parameters_mut().definitions_mut();
  std::erase_if(definitions, [](const auto& d) { return d.name == "HitReactW"; });
  definitions.insert(definitions.begin(), {"Unrelated", torvu::machine::Parameter::weight(0.75f)});
  for (int i = 0; i < 3; ++i) blend_character(scene.graph, c(), 1.0f / 60.0f);
  EXPECT_EQ(parameter("Unrelated"), 0.75f) << "no weight lands on another's place";
  EXPECT_NEAR(parameter("HitReactW"), c().hit_react_progress * 0.4f, 1e-6f) << "added again, then written";
  EXPECT_NEAR(parameter("AimNeutralW"), c().current_l1_weights[0], 1e-6f);
}

TEST_F(CharacterBlendScene, AMissingParameterIsAddedAndStrideClipsFollowThePhase) {
  auto* machine = game::character_machine(scene.graph, c().absm);
  ASSERT_TRUE(machine);
  auto& definitions = machine->parameters_mut().definitions_mut();
  std::erase_if(definitions, [](const auto& d) { return d.name == "KnifeW"; });
  // Makes sure the parameter is really gone, so that the 0 read after the blend can only come from
  // its being added again. The character holds a pistol, hence a knife weight of 0.
  ASSERT_EQ(parameter("KnifeW"), -1.0f);
  blend_character(scene.graph, c(), 1.0f / 60.0f);
  EXPECT_EQ(parameter("KnifeW"), 0.0f);

  ASSERT_FALSE(c().ring_clip_durations.empty());
  // At this speed the stride rate is 1, so a quarter of a second moves the phase from 0.9 to 1.15,
  // which wraps to 0.15. The clip's time is then the start of its slice plus that share of its
  // duration.
  c().world_horizontal_speed = 4.665f;  // one stride a second
  c().loco_phase = 0.9f;
  blend_character(scene.graph, c(), 0.25f);
  EXPECT_NEAR(c().loco_phase, 0.15f, 1e-5f) << "wrapped";
  const auto* player = scene.graph.try_get_as<torvu::AnimationPlayer>(c().animation_player);
  ASSERT_TRUE(player);
  const auto& [clip, duration] = c().ring_clip_durations.front();
  const torvu::NodeAnimation* animation = player->animations.get().get(clip);
  ASSERT_TRUE(animation);
  EXPECT_NEAR(animation->time_position, animation->time_slice.start + 0.15f * duration, 1e-3f);
}

TEST_F(CharacterBlendScene, APistolShotTiltsTheWeaponBackForAboutATenthOfASecondAndAKnifeNever) {
  constexpr f32 kRest = 1.3907964f;
  c().recoil_progress = 1.0f;
  c().recoil_jitter = 1.2f;
  const f32 dt = 1.0f / 60.0f;
  blend_character(scene.graph, c(), dt);
  // Recoil progress falls by 9 a second. After one frame it is 0.85, and 0.05 * 0.85 * 1.2 adds
  // 0.051 radians to the resting tilt.
  EXPECT_NEAR(weapon_tilt(), kRest + 0.05f * (1.0f - 9.0f * dt) * 1.2f, 1e-5f);
  // Counting starts at 1 for the blend made above. Progress drops 0.15 a frame and reaches 0 on
  // the seventh, about 0.117 seconds. The limit of 100 ends the loop if it never gets there.
  int frames = 1;
  while (c().recoil_progress > 0.0f && frames < 100) blend_character(scene.graph, c(), dt), ++frames;
  EXPECT_NEAR(static_cast<f32>(frames) * dt, 0.11f, 0.01f);
  EXPECT_NEAR(weapon_tilt(), kRest, 1e-5f);

  game::CharacterUpdate u;
  u.player_id = game::PlayerId(2);
  u.weapon = static_cast<game::u8>(WeaponType::Knife);
  u.dt = dt;
  manager->update_player(scene, u);
  // Set after the change of weapon, so the knife is blended at full recoil progress and still
  // shows no tilt.
  c().recoil_progress = 1.0f;
  blend_character(scene.graph, c(), dt);
  EXPECT_NEAR(weapon_tilt(), 0.0f, 1e-6f);
  const auto tilt = [](WeaponType w) { return recoil_row(w); };
  EXPECT_FALSE(tilt(WeaponType::Smoke));
  EXPECT_FALSE(tilt(WeaponType::Bomb));
  EXPECT_EQ(tilt(WeaponType::Sniper)->recoil, 0.18f);
}

}  // namespace character_blend_test
}  // namespace varlen::client
