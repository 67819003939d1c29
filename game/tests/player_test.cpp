/*
 * Drives the movement tick directly on player states, with no collision pass, and compares speeds,
 * heights and timers with values worked out by hand. Because nothing detects the ground here, the
 * tests and helpers set is_grounded and zero the vertical speed themselves whenever a player
 * should stand or land. One tick lasts 1/192 s, which is where the tick counts and divisions by
 * 192 come from. Tunables are shared by all tests, so those that change one restore the defaults
 * at the end, and those that rely on the defaults reset them first.
 */
#include "game/player.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/time_units.hpp"
#include "game/tuning.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::game::player_test {

// Facing along one axis puts the whole running speed in velocity.x and leaves z at zero.
constexpr f32 kEast = std::numbers::pi_v<f32> / 2;  // yaw facing +x

PlayerInput forward() {
  PlayerInput in;
  in.forward = true;
  return in;
}

f32 horizontal_speed(const PlayerState& s) {
  return std::sqrt(s.velocity.x * s.velocity.x + s.velocity.z * s.velocity.z);
}

// The movement tick alone, on a player kept grounded (as the collision pass would on flat ground).
void run_grounded(PlayerState& s, const PlayerInput& in, int ticks, f32 weight = 1.0f) {
  for (int i = 0; i < ticks; ++i) {
    // Gravity and jumps act inside the tick, so the ground state is repaired after it, not before.
    simulate_movement_tick_with_all_options(s, in, false, 1.0f, weight);
    if (s.velocity.y <= 0.0f) {
      s.is_grounded = true;
      s.velocity.y = 0.0f;
    }
  }
}

TEST(PlayerVectors, ForwardAndRight) {
  PlayerState s;
  s.yaw = kEast;
  const glm::vec3 f = s.forward_vector();
  EXPECT_NEAR(f.x, 1.0f, 1e-6f);
  EXPECT_NEAR(f.z, 0.0f, 1e-6f);
  s.pitch = 0.5f;
  // Positive pitch looks down, hence the minus sign.
  EXPECT_NEAR(s.forward_vector().y, -std::sin(0.5f), 1e-6f);
  const glm::vec3 r = right_vector(0.0f);
  // At yaw 0 the player faces +z, and the right-hand side is then -x.
  EXPECT_EQ(r, glm::vec3(-1, 0, 0));
  // Non-finite angles stop the program with the values in the message, so a NaN cannot travel on
  // into aim or movement.
  EXPECT_PANIC((void)forward_vector(NAN, 0.0f),
               "forward_vector: yaw=NaN pitch=0 (NaN propagation would silently corrupt aim)");
  EXPECT_PANIC((void)right_vector(INFINITY),
               "right_vector: yaw=inf (NaN propagation would silently corrupt movement)");
}

TEST(PlayerMovement, SpeedLimitsByStance) {
  reset_tunables_to_defaults();
  // One row per stance; weight scales the speed limit, so 0.924 turns 6 into 5.544.
  struct Case {
    std::string_view what;
    bool walk, crouch;
    f32 weight, limit;
  };
  const Case cases[] = {
      {"running", false, false, 1.0f, 6.0f},
      {"running with 4.8 kg", false, false, 0.924f, 6.0f * 0.924f},
      {"walking", true, false, 1.0f, 2.65f},
      {"crouched on the ground", false, true, 1.0f, 1.85f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerState s;
    s.yaw = kEast;
    PlayerInput in = forward();
    in.walk = c.walk;
    in.crouch = c.crouch;
    run_grounded(s, in, 1, c.weight);
    // The first-tick figure holds only for plain running at full weight, since the acceleration
    // step grows with the speed limit.
    if (!c.walk && !c.crouch && c.weight == 1.0f) {
      EXPECT_FLOAT_EQ(s.velocity.x, 1.25f);  // 40 × 6 / 192
    }
    // Another 400 ticks, a little over two seconds, let friction and acceleration settle at the
    // limit.
    run_grounded(s, in, 400, c.weight);
    EXPECT_NEAR(horizontal_speed(s), c.limit, 1e-5f);
    EXPECT_NEAR(s.velocity.z, 0.0f, 1e-5f);
  }
}

TEST(PlayerMovement, CrouchTimesAndAirTuck) {
  PlayerState s;
  PlayerInput crouch;
  crouch.crouch = true;
  int ticks = 0;
  while (s.crouch_progress < 1.0f) {
    run_grounded(s, crouch, 1);
    ++ticks;
  }
  // 0.12 × 192 = 23.04 ticks, so the crouch is completed during the 24th.
  EXPECT_EQ(ticks, 24);  // 0.12 s
  EXPECT_TRUE(s.is_crouching);
  EXPECT_FLOAT_EQ(s.body_height(), 1.2f);
  ticks = 0;
  while (s.crouch_progress > 0.0f) {
    run_grounded(s, PlayerInput{}, 1);
    ++ticks;
  }
  // 0.45 × 192 = 86.4, which rounds up to 87 in the same way; standing up is much slower than
  // crouching.
  EXPECT_EQ(ticks, 87);  // about 0.45 s

  // In the air a crouch raises the feet at once and does not change the speed limit.
  PlayerState air;
  // Both flags say that the player was already in the air before this tick.
  air.is_grounded = false;
  air.was_grounded = false;
  air.position.y = 2.0f;
  simulate_movement_tick_with_all_options(air, crouch, false, 1.0f, 1.0f);
  EXPECT_EQ(air.crouch_progress, 1.0f);
  EXPECT_FLOAT_EQ(air.air_feet_lift, kCrouchDrop);
  // The feet rise by the full crouch drop, and the last term is the distance fallen during the
  // single tick.
  EXPECT_NEAR(air.position.y, 2.0f + kCrouchDrop - 0.079375f / 192.0f, 1e-6f);
}

TEST(PlayerMovement, JumpsAndTheirIntervals) {
  reset_tunables_to_defaults();
  PlayerState s;
  PlayerInput jump;
  jump.jump = true;
  simulate_movement_tick_with_all_options(s, jump, false, 1.0f, 1.0f);
  // The full jump speed is still there after the tick, so gravity is not taken off in the tick
  // that jumps.
  EXPECT_FLOAT_EQ(s.velocity.y, 5.67f);
  EXPECT_FALSE(s.is_grounded);
  // Landed again 0.1 s later with a fresh press: too soon.
  for (int i = 0; i < 19; ++i) simulate_movement_tick_with_all_options(s, PlayerInput{}, false, 1.0f, 1.0f);
  // The ticks just run had the key released, so the next press is a new one and only the interval
  // can refuse it.
  s.is_grounded = true;
  s.velocity.y = 0.0f;
  simulate_movement_tick_with_all_options(s, jump, false, 1.0f, 1.0f);
  EXPECT_EQ(s.velocity.y, 0.0f);
  EXPECT_TRUE(s.is_grounded);
  // Holding the key does not chain a jump once the interval has passed.
  PlayerState held;
  simulate_movement_tick_with_all_options(held, jump, false, 1.0f, 1.0f);
  // The key is never released during these 100 ticks, about 0.52 s, so there is no new press to
  // act on after landing.
  for (int i = 0; i < 100; ++i) simulate_movement_tick_with_all_options(held, jump, false, 1.0f, 1.0f);
  held.is_grounded = true;
  held.velocity.y = 0.0f;
  simulate_movement_tick_with_all_options(held, jump, false, 1.0f, 1.0f);
  EXPECT_EQ(held.velocity.y, 0.0f);
  // The jump force is read at every use.
  EXPECT_TRUE(server_apply("sv_developer", 1.0f));
  EXPECT_TRUE(server_apply("movement_jump_force", 8.0f));
  PlayerState tuned_player;
  simulate_movement_tick_with_all_options(tuned_player, jump, false, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(tuned_player.velocity.y, 8.0f);
  // Later tests in the same process would otherwise jump with a force of 8.
  reset_tunables_to_defaults();
}

// Walked off a ledge `ticks_before` ticks ago, the player presses jump.
PlayerState press_after_leaving_ground(int ticks_before) {
  PlayerState s;
  s.is_grounded = false;
  s.was_grounded = false;
  // Starting with no vertical speed means that a clearly positive result can only come from a
  // jump.
  s.velocity.y = 0.0f;
  for (int i = 0; i < ticks_before; ++i)
    simulate_movement_tick_with_all_options(s, PlayerInput{}, false, 1.0f, 1.0f);
  PlayerInput jump;
  jump.jump = true;
  // The press falls in airborne tick ticks_before + 1, so an argument of 8 tests the ninth.
  simulate_movement_tick_with_all_options(s, jump, false, 1.0f, 1.0f);
  return s;
}

TEST(PlayerMovement, CoyoteJumpWithinTheGraceWindow) {
  reset_tunables_to_defaults();
  // The press lands in the ninth airborne tick (0.047 s): still a jump.
  EXPECT_GT(press_after_leaving_ground(8).velocity.y, 5.0f);
  // In the twelfth (0.0625 s) it is only buffered.
  const PlayerState late = press_after_leaving_ground(11);
  EXPECT_LT(late.velocity.y, 0.0f);
  // The press counts as used although no jump followed, and its age starts at zero, ready for a
  // landing soon after.
  EXPECT_TRUE(late.jump_press_consumed);
  EXPECT_EQ(late.air_jump_press_time, 0.0f);
  // The grace window is the tunable's.
  EXPECT_TRUE(server_apply("sv_developer", 1.0f));
  EXPECT_TRUE(server_apply("movement_coyote_time", 0.0f));
  // With no grace at all, even a press in the first airborne tick fails, and the player merely
  // falls.
  EXPECT_LT(press_after_leaving_ground(0).velocity.y, 0.0f);
  reset_tunables_to_defaults();
}

// In the air at 4 m/s, the player presses jump `before` seconds ahead of landing.
PlayerState land_with_buffered_press(f32 before, f32 weight = 1.0f) {
  PlayerState s;
  s.yaw = kEast;
  s.is_grounded = false;
  s.was_grounded = false;
  s.velocity = WorldVec(4.0f, 0.0f, 0.0f);
  PlayerInput jump;
  jump.jump = true;
  // Rounded to whole ticks: 0.05 s is 9.6 and becomes 10, 0.15 s is 28.8 and becomes 29.
  const int press_ticks = static_cast<int>(std::lround(before * 192.0f));
  // The flight is 60 ticks long in every case; only the moment of the press moves within it.
  for (int i = 0; i < 60 - press_ticks; ++i)
    simulate_movement_tick_with_all_options(s, PlayerInput{}, false, 1, weight);
  for (int i = 0; i < press_ticks; ++i) simulate_movement_tick_with_all_options(s, jump, false, 1, weight);
  s.is_grounded = true;
  s.velocity.y = 0.0f;
  // The key is still down in the landing tick, so a jump here comes from the buffered press, not a
  // new one.
  simulate_movement_tick_with_all_options(s, jump, false, 1.0f, weight);
  return s;
}

TEST(PlayerMovement, BufferedJumpOnLandingKeepsSpeed) {
  reset_tunables_to_defaults();
  // This press is 10 ticks old on landing, recent enough to jump. Speed drops from 4 to about
  // 3.982.
  const PlayerState bhop = land_with_buffered_press(0.05f);
  EXPECT_FLOAT_EQ(bhop.velocity.y, 5.67f);
  // One tenth of the friction: 4 − 4 × 8.5 × 0.1 / 192.
  EXPECT_NEAR(bhop.velocity.x, 4.0f - 4.0f * 8.5f * 0.1f / 192.0f, 1e-5f);
  const PlayerState late = land_with_buffered_press(0.15f);
  // A press 29 ticks old has expired: the player stays down and takes full friction, ending near
  // 3.823.
  EXPECT_EQ(late.velocity.y, 0.0f);
  EXPECT_NEAR(late.velocity.x, 4.0f - 4.0f * 8.5f / 192.0f, 1e-5f);
  // The bhop friction is the tunable's.
  EXPECT_TRUE(server_apply("sv_developer", 1.0f));
  EXPECT_TRUE(server_apply("movement_bhop_friction_mult", 0.0f));
  // A multiplier of zero removes friction from the landing tick altogether, so the speed stays at
  // 4.
  EXPECT_NEAR(land_with_buffered_press(0.05f).velocity.x, 4.0f, 1e-6f);
  reset_tunables_to_defaults();
}

TEST(PlayerMovement, ReversalAccelerationIsTheTunable) {
  reset_tunables_to_defaults();
  PlayerState s;
  s.yaw = kEast;
  // Moving against the wished direction selects the reduced acceleration.
  s.velocity = WorldVec(-3.0f, 0.0f, 0.0f);
  run_grounded(s, forward(), 1);
  // Friction comes first, then acceleration: -3 becomes about -2.867, and adding 0.375 gives about
  // -2.492. Normal acceleration would add 1.25.
  const f32 after_friction = -3.0f + 3.0f * 8.5f / 192.0f;
  EXPECT_NEAR(s.velocity.x, after_friction + 40.0f * 0.3f * 6.0f / 192.0f, 1e-5f);
}

TEST(PlayerMovement, LookClampsPitchAndRefusesBadInput) {
  PlayerState s;
  PlayerInput look;
  look.mouse_delta = {0.1f, 10.0f};
  simulate_movement_tick_with_all_options(s, look, false, 1.0f, 1.0f);
  // The pitch stops at 1.5 however large the mouse movement, while the yaw is not limited here and
  // turns against the sign of the movement.
  EXPECT_EQ(s.pitch, 1.5f);
  EXPECT_FLOAT_EQ(s.yaw, -0.1f);
  // The third argument inverts vertical look, so the same movement now runs to the opposite limit.
  simulate_movement_tick_with_all_options(s, look, true, 1.0f, 1.0f);
  EXPECT_EQ(s.pitch, -1.5f);
  PlayerInput bad;
  bad.mouse_delta = {NAN, 0.0f};
  EXPECT_PANIC(simulate_movement_tick_with_all_options(s, bad, false, 1.0f, 1.0f),
               "yaw became non-finite after mouse input: NaN");
  // A fresh state, so the earlier yaw failure cannot be what stops this call.
  PlayerState p;
  bad.mouse_delta = {0.0f, NAN};
  EXPECT_PANIC(simulate_movement_tick_with_all_options(p, bad, false, 1.0f, 1.0f),
               "pitch out of range after clamp: NaN");
  // Zero is outside the range, while 1 is inside it, as the other tests rely on.
  EXPECT_PANIC(simulate_movement_tick_with_all_options(p, PlayerInput{}, false, 1.0f, 0.0f),
               "simulate_movement_tick: weight_mult must be in (0, 1], got 0");
  EXPECT_PANIC(simulate_movement_tick_with_all_options(p, PlayerInput{}, false, 1.0f, 1.5f),
               "simulate_movement_tick: weight_mult must be in (0, 1], got 1.5");
}

TEST(PlayerMovement, WallContactsShortenTheWish) {
  PlayerState s;
  s.yaw = std::numbers::pi_v<f32> / 4;  // toward +x +z
  // Set once, and still in force after 400 ticks. The normal points away from a wall on the +x
  // side.
  s.wall_contact_normals = {WorldVec(-1.0f, 0.0f, 0.0f)};
  run_grounded(s, forward(), 400);
  EXPECT_NEAR(s.velocity.x, 0.0f, 1e-5f);
  // The part of the wish that runs into the wall is removed and the rest is not scaled back up: 6
  // × √0.5 is about 4.243, not 6.
  EXPECT_NEAR(s.velocity.z, 6.0f * std::sqrt(0.5f), 1e-4f);
}

TEST(PlayerMovement, DeadPlayersOnlyCountDown) {
  PlayerState s;
  s.is_alive = false;
  s.respawn_timer = 3.0f;
  s.position = WorldPos(1, 2, 3);
  // The forward key is held, yet the position stays put; only the timer moves, by exactly one
  // tick.
  simulate_movement_tick_with_all_options(s, forward(), false, 1.0f, 1.0f);
  EXPECT_EQ(s.respawn_timer, 3.0f - kTickSeconds);
  EXPECT_EQ(s.position, WorldPos(1, 2, 3));
}

}  // namespace varlen::game::player_test
