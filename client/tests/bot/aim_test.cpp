// The aim model: the mouse delta toward the aim point through the spring, its lead, cap and stop
// rule, and the aim error.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "bot/support/contexts.hpp"
#include "client/bot/bot_brain.hpp"

namespace varlen::client::bot::aim_test {

using testing::add_enemy;
using testing::add_player;
using testing::live_context;
using testing::player_at;

constexpr f32 kPi = std::numbers::pi_v<f32>;
constexpr Vec3 kEye{0.0f, 1.7f, 0.0f};

// A point 10 m from the eye at that bearing, level with it.
Vec3 at_bearing(f32 yaw) { return kEye + Vec3(std::sin(yaw), 0.0f, std::cos(yaw)) * 10.0f; }

// A brain with no jitter, offsets or overshoot, so the spring alone turns the view.
BotBrain still_brain(f32 skill = 1.0f) {
  BotBrain b(42);
  b.skill = skill;
  b.current_action = BotAction::HoldAngle;
  return b;
}

TEST(BotAim, WithoutAnyAimPointTheWanderTurnIsSent) {
  BotBrain b(42);
  b.wander_yaw_delta = 0.012f;
  BotContext ctx = live_context();
  ctx.wall_probes.fill(1.0f);  // no opening, nothing to watch
  EXPECT_EQ(b.compute_aim_delta(ctx), glm::vec2(0.012f / -0.002f, 0.0f));
}

TEST(BotAim, MovingTargetsAreLedLessWithDistance) {
  struct Case {
    f32 distance;
    f32 scale;
  };
  for (const Case c : {Case{5.0f, 1.0f}, Case{40.0f, 0.25f}, Case{100.0f, 0.15f}}) {
    BotBrain b = still_brain();
    BotContext ctx = live_context();
    add_enemy(ctx, 2, {0.0f, 0.0f, c.distance}, false);
    b.target_id = PlayerId(2);
    const Vec3 point{3.0f, 1.0f, 8.0f};
    b.smoothed_aim_target = point;
    b.lead_error = Vec3(1.0f, 0.0f, 0.0f);
    b.target_velocity = Vec3(0.0f, 0.0f, 10.0f);  // 0.8 m of lead along z
    BotBrain oracle = b;
    const glm::vec2 led = b.compute_aim_delta(ctx);
    EXPECT_EQ(led, oracle.compute_aim_toward(ctx, point + Vec3(1.0f, 0.0f, 0.8f) * c.scale)) << c.distance;
  }
}

TEST(BotAim, TheSpringsGoalIsCappedBySkillAndLag) {
  struct Case {
    f32 skill;
    bool lag;
    f32 cap;
  };
  // Skill 1: 0.1 × min(3.5, 1.5); lagging behind a sudden change: 0.1 × 3.5 × 0.35.
  for (const Case c : {Case{1.0f, false, 0.15f}, Case{1.0f, true, 0.1225f}}) {
    const auto first_step = [&](f32 turn) {
      BotBrain b = still_brain(c.skill);
      b.tracking_lag_timer = c.lag ? 0.1f : 0.0f;
      return b.compute_aim_toward(live_context(), at_bearing(turn));
    };
    // Beyond the cap the goal stays at the cap, so the step is the same whatever the turn.
    EXPECT_EQ(first_step(c.cap + 0.01f), first_step(1.0f)) << c.cap;
    EXPECT_NE(first_step(c.cap - 0.01f), first_step(1.0f)) << c.cap;
  }
}

TEST(BotAim, TurnsTheShortWayAcrossTheSeam) {
  BotBrain b = still_brain();
  BotContext ctx = live_context();
  ctx.yaw = 3.1f;
  // −3.1 is 0.083 rad further on, past +π: the yaw grows (a negative mouse x) by little.
  const glm::vec2 d = b.compute_aim_toward(ctx, at_bearing(-3.1f));
  EXPECT_LT(d.x, 0.0f);
  EXPECT_GT(d.x, -0.1f / 0.002f);
}

TEST(BotAim, AViewAngleThatIsNotFiniteDoesNotHangTheTurn) {
  // Wrapping subtracts whole turns while the angle is past π: an infinite one must not loop.
  BotBrain b = still_brain();
  BotContext ctx = live_context();
  ctx.yaw = std::numeric_limits<f32>::infinity();
  (void)b.compute_aim_toward(ctx, at_bearing(0.0f));
  EXPECT_TRUE(std::isinf(wrap_angle(ctx.yaw)));
  EXPECT_FLOAT_EQ(wrap_angle(3.0f * kPi + 0.5f), -kPi + 0.5f);
}

TEST(BotAim, OnTheDesiredAngleTheStopRuleDependsOnTheSign) {
  // Already on the desired yaw, desired − goal is +0: a spring moving on past it stops dead, one
  // moving back eases on.
  struct Case {
    f32 velocity;
    bool stopped;
  };
  for (const Case c : {Case{0.5f, true}, Case{-0.5f, false}}) {
    BotBrain b = still_brain();
    b.aim_vel_yaw = c.velocity;
    BotContext ctx = live_context();
    const Vec3 point = at_bearing(0.3f);
    const Vec3 to = point - kEye;
    ctx.yaw = std::atan2(to.x, to.z);
    const glm::vec2 d = b.compute_aim_toward(ctx, point);
    EXPECT_EQ(d.x == 0.0f, c.stopped) << c.velocity;
    EXPECT_EQ(b.aim_vel_yaw == 0.0f, c.stopped) << c.velocity;
  }
}

TEST(BotAim, MovementOffsetsStayOffTheCrosshairWhileHoldingPlantingOrDefusing) {
  struct Case {
    BotAction action;
    bool offset;
  };
  const Case cases[] = {{BotAction::Wander, true},
                        {BotAction::HoldAngle, false},
                        {BotAction::Plant, false},
                        {BotAction::Defuse, false}};
  for (const Case& c : cases) {
    BotBrain plain = still_brain();
    plain.current_action = c.action;
    BotBrain drifting = plain;
    drifting.path_drift_current = 0.05f;
    drifting.wall_repulsion_smoothed = 0.03f;
    const Vec3 point = at_bearing(0.05f);  // within the cap, so that offsets show
    EXPECT_EQ(
        plain.compute_aim_toward(live_context(), point) != drifting.compute_aim_toward(live_context(), point),
        c.offset)
        << bot_action_name(c.action);
  }
}

TEST(BotAim, ErrorToTheTarget) {
  BotBrain b(42);
  BotContext ctx = live_context();
  EXPECT_EQ(b.aim_error(ctx), std::numeric_limits<f32>::max());  // no target
  b.target_id = PlayerId(2);
  EXPECT_EQ(b.aim_error(ctx), std::numeric_limits<f32>::max());  // missing from the players
  add_player(ctx, player_at(2, Team::Blue, {0.0f, 0.0f, 10.0f}, 0.0f, false), true);
  EXPECT_EQ(b.aim_error(ctx), std::numeric_limits<f32>::max());  // dead
  // Alive, its aim point 10 m ahead at eye height, 0.4 rad to the side of the view.
  ctx.remote_players[PlayerId(2)].is_alive = true;
  ctx.remote_players[PlayerId(2)].position = {0.0f, 1.7f - b.aim_height_offset, 10.0f};
  ctx.yaw = 0.4f;
  EXPECT_NEAR(b.aim_error(ctx), 0.4f, 1e-6f);
  ctx.yaw = 2.0f * kPi - 0.4f;  // the other way round, measured the short way
  EXPECT_NEAR(b.aim_error(ctx), 0.4f, 1e-5f);
}

TEST(BotAim, ANewTargetIsOvershotBriefly) {
  BotBrain b(42);
  BotContext ctx = live_context();
  add_enemy(ctx, 2, {10.0f, 1.7f - b.aim_height_offset, 0.0f}, true);  // a quarter turn to the right
  b.target_id = PlayerId(2);
  b.trigger_aim_overshoot(ctx);
  EXPECT_NEAR(b.overshoot_yaw, 0.09f * kPi / 2.0f, 1e-6f);
  EXPECT_NEAR(b.overshoot_pitch, 0.0f, 1e-6f);
  EXPECT_EQ(b.overshoot_timer, 0.11f);
  ctx.yaw = -kPi / 2.0f + 0.1f;  // nearly behind: the overshoot is capped
  b.trigger_aim_overshoot(ctx);
  EXPECT_EQ(b.overshoot_yaw, 0.22f);
}

}  // namespace varlen::client::bot::aim_test
