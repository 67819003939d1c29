// Steering: movement keys against the wall probes and the flow, the committed detour, jumps,
// comfort strafes, the backward sidestep, and the push away from teammates and the spawn.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "bot/support/contexts.hpp"
#include "client/bot/bot_brain.hpp"

namespace varlen::client::bot::steering_test {

using testing::add_player;
using testing::live_context;
using testing::player_at;

// The keys of a bot that wants to walk on. plan_movement rewrites its input in place, so each call
// needs a fresh one.
PlayerInput forward_only() {
  PlayerInput in;
  in.forward = true;
  return in;
}

// Every direction blocked below except those listed.
void only_open(BotContext& ctx, std::initializer_list<usize> open) {
  // Only the flags change. The distances in wall_probes stay as they were, so an opened direction
  // without a distance counts as fully clear.
  ctx.probe_blocked.fill(true);
  for (const usize k : open) ctx.probe_blocked[k] = false;
}

TEST(BotSteering, AWallAheadIsPassedWhenTheFlowKnowsTheWay) {
  struct Case {
    std::string_view what;
    f32 wall;
    std::optional<Vec3> flow;
    FlowAction action;
    bool open;
  };
  const Vec3 ahead{0.0f, 0.0f, 1.0f};
  // The flow gets the bot past a wall at 2 m but not at 1 m, unless its action is a jump. With no
  // flow, or one 45° off the facing, the same 2 m wall closes the way.
  const Case cases[] = {
      {"2 m, flow straight on", 2.0f, ahead, FlowAction::Walk, true},
      {"1 m, flow straight on", 1.0f, ahead, FlowAction::Walk, false},
      {"1 m, a jump straight on", 1.0f, ahead, FlowAction::Jump, true},
      {"2 m, no flow", 2.0f, std::nullopt, FlowAction::Walk, false},
      {"2 m, flow 45° off", 2.0f, Vec3(0.70710677f, 0.0f, 0.70710677f), FlowAction::Walk, false}};
  for (const Case& c : cases) {
    BotBrain b(42);
    BotContext ctx = live_context();
    ctx.wall_probes[0] = c.wall;
    ctx.flow_direction = c.flow;
    ctx.flow_action = c.action;
    PlayerInput in = forward_only();
    // The keys are edited in place and a detour is recorded in plan_commit_slot, so an empty slot
    // means that the forward move was kept.
    b.plan_movement(ctx, in);
    // Closed ahead, a detour is chosen instead.
    EXPECT_EQ(!b.plan_commit_slot.has_value(), c.open) << c.what;
    if (c.open) {
      EXPECT_TRUE(in.forward) << c.what;
    }
  }
}

TEST(BotSteering, ABlockedForwardMoveTakesTheMostOpenDirection) {
  struct Case {
    std::string_view what;
    std::initializer_list<usize> open;
    std::optional<usize> chosen;
  };
  // All clear: ahead-right weighs 10, straight right 5, behind 1; equal weights keep the lower k.
  const Case cases[] = {{"ahead-right over right", {1, 4}, 1},
                        {"right over behind", {4, 8}, 4},
                        {"of two equal, the lower", {2, 1}, 1},
                        {"none open", {}, std::nullopt}};
  for (const Case& c : cases) {
    BotBrain b(42);
    BotContext ctx = live_context();
    only_open(ctx, c.open);
    PlayerInput in = forward_only();
    b.plan_movement(ctx, in);
    // Both sides are optionals and two empty ones compare equal, which covers the row with nothing
    // open.
    EXPECT_EQ(b.plan_commit_slot, c.chosen) << c.what;
    if (c.chosen) {
      // The choosing call leaves the hold at 70. The next test shows how it is spent: 69 further
      // calls keep the slot and the 70th chooses anew.
      EXPECT_EQ(b.plan_commit_hold_ticks, 70u) << c.what;
    } else {
      // Backing up is closed too, and so are the sides: the bot stands.
      EXPECT_FALSE(in.forward || in.backward || in.left || in.right) << c.what;
    }
  }
  // Straight right: the right key alone, the wander turn toward it.
  BotBrain b(42);
  BotContext ctx = live_context();
  only_open(ctx, {4});
  PlayerInput in = forward_only();
  b.plan_movement(ctx, in);
  // The input came in with forward held, so this also checks that the old key is released and not
  // merely joined by the right one.
  EXPECT_TRUE(in.right && !in.forward && !in.backward && !in.left);
  EXPECT_FLOAT_EQ(b.wander_yaw_delta, 0.1f);
}

TEST(BotSteering, ADetourIsKeptForSixtyNineMoreCalls) {
  BotBrain b(42);
  BotContext ctx = live_context();
  // Slots 1 and 2 weigh the same when equally clear, so here the wall distances alone decide: 4
  // beats 3.
  only_open(ctx, {1, 2});
  ctx.wall_probes[1] = 4.0f;  // weighs 4
  ctx.wall_probes[2] = 3.0f;  // weighs 3
  PlayerInput first = forward_only();
  b.plan_movement(ctx, first);
  ASSERT_EQ(b.plan_commit_slot, 1u);
  // A new choice would now go to slot 2, 10 against 4, so only the commitment can keep slot 1
  // through the loop.
  ctx.wall_probes[2] = std::nullopt;  // now weighs 10
  for (int call = 1; call <= 69; ++call) {
    PlayerInput in = forward_only();
    b.plan_movement(ctx, in);
    ASSERT_EQ(b.plan_commit_slot, 1u) << call;
  }
  // The 70th call after the choice: the hold has run out and the weights are compared again.
  PlayerInput in = forward_only();
  b.plan_movement(ctx, in);
  EXPECT_EQ(b.plan_commit_slot, 2u);
}

TEST(BotSteering, AJumpHintPressesTwoTicksOfFour) {
  BotBrain b(42);
  BotContext ctx = live_context();
  ctx.flow_direction = Vec3(0.0f, 0.0f, 1.0f);
  ctx.flow_action = FlowAction::Jump;
  std::string pattern;
  // The brain's own tick is the loop counter because the press is timed by it: of every four
  // ticks, 0 and 1 press, 2 and 3 release. plan_movement does not advance it, so the caller must.
  for (b.tick = 0; b.tick < 8; ++b.tick) {
    PlayerInput in = forward_only();
    b.plan_movement(ctx, in);
    pattern += in.jump ? 'J' : '-';
  }
  EXPECT_EQ(pattern, "JJ--JJ--");
  ctx.is_grounded = false;
  PlayerInput in = forward_only();
  // Tick 0 is a pressing tick, so the missing jump comes from the bot being in the air and not
  // from the rhythm.
  b.tick = 0;
  b.plan_movement(ctx, in);
  EXPECT_FALSE(in.jump);
}

TEST(BotSteering, RunningAlongAWallEasesAwayFromIt) {
  BotBrain b(42);
  BotContext ctx = live_context();
  // Directions count clockwise in sixteenths of a turn, so 12 is the left side and 4 the right.
  ctx.wall_probes[12] = 2.0f;  // 2 m to the left, nothing to the right
  for (int call = 0; call < 70; ++call) {
    PlayerInput in = forward_only();
    b.plan_movement(ctx, in);
    ASSERT_TRUE(in.right && !in.left) << call;
  }
  EXPECT_TRUE(b.comfort_strafe_right);
  // The right side closing ends it.
  ctx.probe_blocked[4] = true;
  PlayerInput in = forward_only();
  // Sets a hold that is still running, so that its end is due to the closed side and not to the
  // count running out.
  b.comfort_strafe_hold_ticks = 5;
  b.plan_movement(ctx, in);
  EXPECT_FALSE(in.right);
  EXPECT_EQ(b.comfort_strafe_hold_ticks, 0u);
}

TEST(BotSteering, ABlockedBackwardMoveSidesteps) {
  struct Case {
    std::string_view what;
    std::optional<f32> right, left;
    bool blocked_right, blocked_left;
    bool pressed_right, pressed_left;
  };
  // The larger distance wins, but a blocked flag rules a side out whatever its distance: at 5 m
  // against 5 m the bot goes left when the right is blocked.
  const Case cases[] = {{"right more open", 5.0f, 3.0f, false, false, true, false},
                        {"left more open", 3.0f, 5.0f, false, false, false, true},
                        {"only the left open", 5.0f, 5.0f, true, false, false, true},
                        {"neither", 5.0f, 5.0f, true, true, false, false}};
  for (const Case& c : cases) {
    BotBrain b(42);
    BotContext ctx = live_context();
    // A wall 1 m behind closes the backward move in every row; the rows vary only the two sides.
    ctx.wall_probes[8] = 1.0f;
    ctx.wall_probes[4] = c.right;
    ctx.wall_probes[12] = c.left;
    ctx.probe_blocked[4] = c.blocked_right;
    ctx.probe_blocked[12] = c.blocked_left;
    PlayerInput in;
    in.backward = true;
    b.plan_movement(ctx, in);
    // Backward is released even when neither side is open, so the bot then stands still.
    EXPECT_FALSE(in.backward) << c.what;
    EXPECT_EQ(in.right, c.pressed_right) << c.what;
    EXPECT_EQ(in.left, c.pressed_left) << c.what;
  }
}

TEST(BotSeparation, TeammatesAheadPushSideways) {
  struct Case {
    std::string_view what;
    std::vector<Vec3> mates;
    bool right, left;
  };
  // Facing +z, positive x is the left side, so a mate at x = 0.5 pushes the bot right. Mates at
  // −0.5 and 0.5 cancel out, and one behind or beyond 8 m has no effect.
  const Case cases[] = {
      {"one side by side on each side", {{-0.5f, 0.0f, 1.0f}, {0.5f, 0.0f, 1.0f}}, false, false},
      {"one ahead on the left", {{0.5f, 0.0f, 1.0f}}, true, false},
      {"one behind", {{0.5f, 0.0f, -1.0f}}, false, false},
      {"one beyond 8 m", {{0.5f, 0.0f, 8.5f}}, false, false}};
  for (const Case& c : cases) {
    BotBrain b(42);
    // At 192 ticks per second this is about 26 s, well past the 3.75 s of the spawn spread, which
    // would otherwise press side keys of its own.
    b.tick = 5000;  // long after the spawn
    b.life_started_tick = 0;
    // Matching the start of the life marks the spawn anchor as already taken, so the calls below
    // do not set a new one.
    b.spawn_anchor_life = 0;
    BotContext ctx = live_context();
    u32 id = 10;
    for (const Vec3& p : c.mates) add_player(ctx, player_at(id++, Team::Red, p), true);
    PlayerInput in;
    // One brain serves all 20 calls and only the last call's keys are checked, so whatever it
    // carries from call to call has had time to settle.
    for (int i = 0; i < 20; ++i) {
      in = PlayerInput{};
      b.apply_teammate_separation(ctx, in);
    }
    EXPECT_EQ(in.right, c.right) << c.what;
    EXPECT_EQ(in.left, c.left) << c.what;
  }
}

TEST(BotSeparation, FreshlySpawnedBotsFanOut) {
  struct Case {
    std::string_view what;
    // Its parity picks the side, odd for left and even for right, so bots with neighbouring seeds
    // part from a shared spot.
    u64 seed;
    Vec3 moved;  // from the spawn
    bool left, right;
  };
  // Facing +z, the left is +x.
  const Case cases[] = {{"odd seed, on the spot", 43, {0.0f, 0.0f, 0.0f}, true, false},
                        {"even seed, on the spot", 42, {0.0f, 0.0f, 0.0f}, false, true},
                        {"odd seed, already right of the spawn", 43, {-3.0f, 0.0f, 0.0f}, false, false}};
  for (const Case& c : cases) {
    BotBrain b(c.seed);
    BotContext ctx = live_context();
    PlayerInput in;
    // This call has to come before the move, because the offset is measured from the position it
    // records. Moved first, the bot of the third row would seem to be still on the spot.
    b.apply_teammate_separation(ctx, in);  // the anchor is taken
    ctx.position = c.moved;
    // About half a second into the life, well inside the spread.
    b.tick = 100;
    in = PlayerInput{};
    b.apply_teammate_separation(ctx, in);
    EXPECT_EQ(in.left, c.left) << c.what;
    EXPECT_EQ(in.right, c.right) << c.what;
  }
  // After 3.75 s no sideways spread.
  BotBrain b(43);
  BotContext ctx = live_context();
  PlayerInput in;
  b.apply_teammate_separation(ctx, in);
  // This is tick 726, 6 past the limit of 3.75 × 192 = 720. Seed 43 pressed left at tick 100, so
  // the time alone makes the difference.
  b.tick = 3 * 192 + 150;
  in = PlayerInput{};
  b.apply_teammate_separation(ctx, in);
  EXPECT_FALSE(in.left);
}

TEST(BotSeparation, TheLastStuckSpotIsAvoided) {
  BotBrain b(42);
  b.tick = 5000;
  b.spawn_anchor_life = b.life_started_tick;
  // Gives the remembered spot time left, which both calls below rely on.
  b.stuck_hotspot_ttl = 2.0f;
  b.stuck_hotspot = Vec3(-1.0f, 0.0f, 0.0f);  // on the right
  PlayerInput in = forward_only();
  in.right = true;
  // The requested right key is swapped for left, while forward stays because the spot lies to the
  // side and not ahead.
  b.apply_teammate_separation(live_context(), in);
  EXPECT_TRUE(in.left);
  EXPECT_FALSE(in.right);
  EXPECT_TRUE(in.forward);
  b.stuck_hotspot = Vec3(0.0f, 0.0f, 2.0f);  // straight ahead: no walking into it
  in = forward_only();
  b.apply_teammate_separation(live_context(), in);
  EXPECT_FALSE(in.forward);
}

}  // namespace varlen::client::bot::steering_test
