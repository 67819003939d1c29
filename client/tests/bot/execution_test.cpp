// Carrying out the actions: the fire discipline, Engage's footwork and range keeping, fleeing,
// planting and defusing, and the grenade sequence that shuts everything else out while it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bot/support/contexts.hpp"
#include "client/bot/bot_brain.hpp"
#include "game/log.hpp"

namespace varlen::client::bot::execution_test {

using testing::add_enemy;
using testing::live_context;

constexpr f32 kPi = std::numbers::pi_v<f32>;

// A target `distance` ahead with its aim point at the bot's eye, in sight, looking elsewhere (so
// that it draws no jink); the brain has reacted and settled its aim.
BotContext ready_to_fire(BotBrain& b, f32 distance) {
  BotContext ctx = live_context();
  add_enemy(ctx, 2, {0.0f, 1.7f - b.aim_height_offset, distance}, true, kPi / 2.0f);
  b.target_id = PlayerId(2);
  ctx.target_visible = true;
  b.reaction_timer = -1.0f;
  b.aim_settled_sec = 1.0f;
  b.tick = 5000;  // long after the spawn
  return ctx;
}

std::string fire_pattern(BotBrain& b, const BotContext& ctx, f32 distance, int ticks) {
  std::string shots;
  for (int i = 0; i < ticks; ++i) shots += b.execute_action(ctx, distance, 0.06f).fire ? 'F' : '-';
  return shots;
}

TEST(BotExecution, FiresOnOneTickInFour) {
  BotBrain b(42);
  BotContext ctx = ready_to_fire(b, 10.0f);
  b.current_action = BotAction::Engage;
  b.strafe_phase = strafe_phase::Standing{1000, false};
  EXPECT_EQ(fire_pattern(b, ctx, 10.0f, 9), "F---F---F");
  EXPECT_EQ(b.fire_pattern.shots_since_engaged, 3u);
  // Out of ammunition the gate closes.
  ctx.mag_ammo = 0;
  EXPECT_EQ(fire_pattern(b, ctx, 10.0f, 4), "----");
}

TEST(BotExecution, OnTheMoveOnlyCloseTargetsAreShot) {
  struct Case {
    f32 distance;
    std::string shots;
  };
  for (const Case& c : {Case{16.0f, "-----"}, Case{4.0f, "F---F"}}) {
    BotBrain b(42);
    BotContext ctx = ready_to_fire(b, c.distance);
    b.current_action = BotAction::Engage;
    b.strafe_phase = strafe_phase::Moving{100, true};
    EXPECT_EQ(fire_pattern(b, ctx, c.distance, 5), c.shots) << c.distance;
  }
}

TEST(BotExecution, EngageKeepsItsRangeWhileMoving) {
  struct Case {
    f32 distance;
    bool forward, backward;
  };
  // A rifle keeps between 5.2 and 31.5 m.
  for (const Case c : {Case{40.0f, true, false}, Case{4.0f, false, true}, Case{20.0f, false, false}}) {
    BotBrain b(42);
    BotContext ctx = ready_to_fire(b, c.distance);
    ctx.gun_type = 5;
    b.current_action = BotAction::Engage;
    b.strafe_phase = strafe_phase::Moving{100, true};
    const PlayerInput in = b.execute_action(ctx, c.distance, 0.06f);
    EXPECT_EQ(in.forward, c.forward) << c.distance;
    EXPECT_EQ(in.backward, c.backward) << c.distance;
    EXPECT_TRUE(in.right) << c.distance;  // the strafe
  }
}

TEST(BotExecution, FootworkCyclesThroughACounterStrafe) {
  BotBrain b(42);
  BotContext ctx = ready_to_fire(b, 20.0f);
  b.current_action = BotAction::Engage;
  b.strafe_phase = strafe_phase::Moving{2, true};
  std::string keys;
  for (int i = 0; i < 5; ++i) {
    const PlayerInput in = b.execute_action(ctx, 20.0f, 0.06f);
    keys += in.right ? 'R' : (in.left ? 'L' : '.');
  }
  // One more tick to the right, then three of the other key, then standing still.
  EXPECT_EQ(keys, "RLLL.");
  EXPECT_TRUE(std::holds_alternative<strafe_phase::Standing>(b.strafe_phase));
}

TEST(BotExecution, AnAimedAtBotBreaksItsAngle) {
  BotBrain b(42);
  BotContext ctx = ready_to_fire(b, 20.0f);
  ctx.remote_players[PlayerId(2)].rotation = game::protocol::view_rotation(kPi, 0.0f);  // straight at the bot
  b.current_action = BotAction::Engage;
  b.strafe_phase = strafe_phase::Standing{1000, false};
  b.standing_elapsed_ticks = 27;
  game::log::CaptureSink log;
  const PlayerInput in = b.execute_action(ctx, 20.0f, 0.06f);
  ASSERT_TRUE(std::holds_alternative<strafe_phase::Moving>(b.strafe_phase));
  EXPECT_TRUE(in.left || in.right);
  EXPECT_EQ(b.reactive_jink_cooldown_ticks, 192u);
  EXPECT_TRUE(log.contains("[BOT] Reactive jink — target aimed at me, breaking angle "));
}

TEST(BotExecution, FleeingFollowsTheEscapeDirection) {
  struct Case {
    std::string_view what;
    Vec3 escape;
    bool forward, backward, left, right;
  };
  // Facing +z, the right is −x.
  const Case cases[] = {{"straight behind", {0.0f, 0.0f, -1.0f}, false, true, false, false},
                        {"ahead and right", {-0.70710677f, 0.0f, 0.70710677f}, true, false, false, true},
                        {"nowhere in particular", {0.0f, 0.0f, 0.0f}, true, false, false, false}};
  for (const Case& c : cases) {
    BotBrain b(42);
    b.tick = 5000;
    b.spawn_anchor_life = b.life_started_tick;
    BotContext ctx = live_context();
    ctx.hazard_flee = true;
    ctx.hazard_escape = c.escape;
    b.current_action = BotAction::FleeHazard;
    const PlayerInput in = b.execute_action(ctx, std::nullopt, 0.12f);
    EXPECT_EQ(in.forward, c.forward) << c.what;
    EXPECT_EQ(in.backward, c.backward) << c.what;
    EXPECT_EQ(in.left, c.left) << c.what;
    EXPECT_EQ(in.right, c.right) << c.what;
  }
}

TEST(BotExecution, PlantingAndDefusingHoldFireAndCrouch) {
  struct Case {
    std::string_view what;
    BotAction action;
    u8 slot_in_hand;
    std::optional<u8> slot_request;
  };
  const Case cases[] = {{"plant, the bomb to be drawn", BotAction::Plant, kSlotPistol, kSlotBomb},
                        {"plant, the bomb in hand", BotAction::Plant, kSlotBomb, std::nullopt},
                        {"defuse at the bomb", BotAction::Defuse, kSlotPistol, std::nullopt}};
  for (const Case& c : cases) {
    BotBrain b(42);
    b.tick = 5000;
    b.spawn_anchor_life = b.life_started_tick;
    BotContext ctx = live_context();
    ctx.slot_key = c.slot_in_hand;
    ctx.in_bomb_zone = true;
    ctx.bomb_position = {0.0f, 0.0f, 1.0f};  // 1 m ahead
    b.current_action = c.action;
    const PlayerInput in = b.execute_action(ctx, std::nullopt, 0.12f);
    EXPECT_TRUE(in.fire && in.crouch && !in.forward) << c.what;
    EXPECT_EQ(in.weapon_slot, c.slot_request) << c.what;
  }
}

TEST(BotGrenadeSequence, AThrowShutsOutEverythingUntilRecovered) {
  BotBrain b(42);
  b.tick = 5000;
  b.grenade_target_offset = Vec3(0.0f);
  BotContext ctx = live_context();
  ctx.has_primary = true;
  ctx.slot_key = kSlotPrimary;
  ctx.wall_probes.fill(1.0f);  // nothing to aim at: the throw goes 10 m ahead, 2 m up
  (void)b.action_throw_grenade(ctx, kSlotHe);
  // Mid-throw an enemy steps into sight.
  add_enemy(ctx, 2, {0.0f, 0.0f, 8.0f});
  game::log::CaptureSink log;
  std::vector<PlayerInput> inputs;
  while (!std::holds_alternative<grenade_phase::Idle>(b.grenade_phase)) {
    inputs.push_back(b.think(ctx));
    ASSERT_FALSE(b.target_id) << inputs.size();
    ASSERT_LT(inputs.size(), 200u);
  }
  // 42 ticks of switching, 15 of aiming, the throw, 42 of recovering.
  ASSERT_EQ(inputs.size(), 42u + 15u + 1u + 42u);
  const PlayerInput& thrown = inputs[42 + 15];
  EXPECT_TRUE(thrown.secondary_fire);  // a short throw: the point lies within 15 m
  EXPECT_FALSE(thrown.fire);
  EXPECT_EQ(inputs[42 + 15 + 1].weapon_slot, kSlotPrimary);
  EXPECT_EQ(inputs.back(), PlayerInput{});
  EXPECT_EQ(b.last_grenade_tick, 5000u + 42 + 15);
  EXPECT_EQ(b.action_commitment_timer, 0.0f);
  EXPECT_TRUE(log.contains("[BOT] Grenade thrown! short=true"));
  // Now the enemy is noticed.
  (void)b.think(ctx);
  EXPECT_EQ(b.target_id, PlayerId(2));
}

}  // namespace varlen::client::bot::execution_test
