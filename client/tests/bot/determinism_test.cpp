// The brain over long streams of contexts: the same seed and stream give the same inputs, and on
// randomised contexts every mouse delta stays finite and within its limit.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bot/support/contexts.hpp"
#include "client/bot/bot_brain.hpp"

namespace varlen::client::bot::determinism_test {

using testing::add_player;
using testing::live_context;
using testing::player_at;

// A small generator of our own, so that the stream is the same on every standard library.
class Stream {
 public:
  // The seed is the starting state as it stands; next() steps before it reads, so the raw seed is
  // never handed out.
  explicit Stream(u64 seed) : state_(seed) {}
  u32 next() {
    // Unsigned 64-bit arithmetic wraps modulo 2^64, which this step counts on.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short cycles, so only the top 31 are used;
    // every result is below 2^31.
    return static_cast<u32>(state_ >> 33);
  }
  f32 unit() { return static_cast<f32>(next() >> 8) / 16777216.0f; }  // [0, 1)
  f32 range(f32 lo, f32 hi) { return lo + (hi - lo) * unit(); }
  bool chance(f32 p) { return unit() < p; }

 private:
  u64 state_;
};

// A bot walking about a round with enemies that come and go, shoot and die.
BotContext scripted_context(u64 t) {
  // Everything below depends on t alone, with no state kept between calls, so two runs can rebuild
  // the very same stream.
  BotContext ctx = live_context();
  // 192 ticks make one second: t = 384 gives s = 2.
  const f32 s = static_cast<f32>(t) / 192.0f;
  ctx.position = {10.0f * std::sin(s * 0.3f), 0.0f, 10.0f * std::cos(s * 0.2f)};
  // The yaw climbs from -3 to just under 3 and then jumps back by 6 radians, about every 8.6
  // seconds, so the brain also meets a sudden turn.
  ctx.yaw = std::fmod(s * 0.7f, 6.0f) - 3.0f;
  ctx.phase_timer = 115.0f - std::fmod(s, 115.0f);
  ctx.buy_allowed = t % 5000 < 100;
  ctx.money = 4000;
  // Health drops by 3 a second from 100 to just above 10 and springs back every 30 seconds; it
  // never reaches zero, as death is played by is_alive below.
  ctx.health = 100.0f - std::fmod(s * 3.0f, 90.0f);
  ctx.flow_direction = Vec3(std::cos(s * 0.1f), 0.0f, std::sin(s * 0.1f));
  ctx.flow_action = t % 700 < 40 ? FlowAction::Jump : FlowAction::Walk;
  // Each probe hits for 97 ticks out of 291, with neighbouring probes taking turns. At t = 0 probe
  // 3 hits, at 1 + 21 / 10 = 3.1; the others keep what live_context() gave them.
  for (usize k = 0; k < kProbeCount; ++k)
    if ((t / 97 + k) % 3 == 0) ctx.wall_probes[k] = 1.0f + static_cast<f32>((t + 7 * k) % 90) / 10.0f;
  // Three enemies, ids 20 to 22, circle the bot at 15 m, each at its own speed. Adding e to t /
  // 900 and t / 150 staggers their flags, so they do not all change state together.
  for (u32 e = 0; e < 3; ++e) {
    const f32 a = s * (0.2f + 0.1f * static_cast<f32>(e)) + static_cast<f32>(e);
    auto p = player_at(20 + e, Team::Blue,
                       {ctx.position.x + 15.0f * std::sin(a), 0.0f, ctx.position.z + 15.0f * std::cos(a)},
                       a + 3.0f, (t / 900 + e) % 4 != 0);
    add_player(ctx, p, (t / 150 + e) % 3 != 0);
  }
  add_player(ctx, player_at(5, Team::Red, ctx.position + Vec3(2.0f, 0.0f, 1.0f)), true);
  if (t % 300 < 5)
    ctx.heard_sounds.push_back({PlayerId(21), {3.0f, 0.0f, 3.0f}, 0.2f, SoundEventKind::Gunshot});
  ctx.target_visible = true;
  // The bot is dead for the first 31 ticks of every 4000, so the stream opens with a dead bot and
  // a run of 10,000 ticks holds three such spells.
  ctx.is_alive = t % 4000 > 30;
  return ctx;
}

// Each call makes its own brain, so nothing learnt in one run can leak into the next.
std::vector<PlayerInput> run(u64 seed, u64 ticks) {
  BotBrain b(seed);
  std::vector<PlayerInput> inputs;
  inputs.reserve(ticks);
  for (u64 t = 0; t < ticks; ++t) inputs.push_back(b.think(scripted_context(t)));
  return inputs;
}

TEST(BotDeterminism, TheSameSeedAndStreamGiveTheSameInputs) {
  const testing::QuietLog quiet;
  const auto first = run(42, 10'000);
  EXPECT_EQ(first, run(42, 10'000));
  // Without this check a brain that ignored its seed, or never drew a random number, would pass
  // the test as well.
  EXPECT_NE(first, run(43, 10'000));
}

// The stream comes in by reference so that each context carries on where the last one stopped.
// Adding, removing or moving a draw changes every context after it.
BotContext random_context(Stream& r) {
  BotContext ctx;
  constexpr f32 kPi = std::numbers::pi_v<f32>;
  for (usize k = 0; k < kProbeCount; ++k) {
    if (r.chance(0.6f)) ctx.wall_probes[k] = r.range(0.0f, 10.0f);
    // Drawn apart from the distance above, so a probe's flag and its distance may disagree.
    ctx.probe_blocked[k] = r.chance(0.2f);
  }
  if (r.chance(0.8f)) {
    const f32 a = r.range(-kPi, kPi);
    // Sine and cosine of one angle give a direction of length one, whereas enemy_path_direction
    // below is not normalised.
    ctx.flow_direction = Vec3(std::sin(a), 0.0f, std::cos(a));
    ctx.flow_action = static_cast<FlowAction>(r.next() % 3);
  }
  if (r.chance(0.5f)) ctx.enemy_path_direction = Vec3(r.range(-1.0f, 1.0f), 0.0f, r.range(-1.0f, 1.0f));
  if (r.chance(0.3f)) ctx.goal_position = Vec3(r.range(-50.0f, 50.0f), 0.0f, r.range(-50.0f, 50.0f));
  ctx.position = {r.range(-100.0f, 100.0f), r.range(-5.0f, 5.0f), r.range(-100.0f, 100.0f)};
  const u32 players = r.next() % 10;
  for (u32 i = 0; i < players; ++i) {
    const Team team = static_cast<Team>(r.next() % 3);
    // Now and then a player stands exactly where the bot does. The direction to it then has length
    // zero, the kind of input that turns a careless normalisation into NaN.
    const Vec3 at = r.chance(0.05f) ? ctx.position
                                    : ctx.position + Vec3(r.range(-40.0f, 40.0f), r.range(-3.0f, 3.0f),
                                                          r.range(-40.0f, 40.0f));
    // Ids run from 1 to 12 and are drawn afresh for each player, so one id can come up twice in a
    // context.
    auto p = player_at(1 + r.next() % 12, team, at, r.range(-kPi, kPi), r.chance(0.8f));
    p.is_crouching = r.chance(0.3f);
    add_player(ctx, p, r.chance(0.6f));
  }
  const u32 sounds = r.next() % 4;
  for (u32 i = 0; i < sounds; ++i)
    ctx.heard_sounds.push_back({PlayerId(1 + r.next() % 12),
                                ctx.position + Vec3(r.range(-20.0f, 20.0f), 0.0f, 0.0f), r.range(-1.0f, 5.0f),
                                static_cast<SoundEventKind>(r.next() % 2)});
  if (r.chance(0.5f))
    ctx.bomb_zone_points.push_back(Vec3(r.range(-50.0f, 50.0f), 0.0f, r.range(-50.0f, 50.0f)));
  ctx.hazard_flee = r.chance(0.05f);
  ctx.hazard_escape = Vec3(r.range(-1.0f, 1.0f), 0.0f, r.range(-1.0f, 1.0f));
  // The yaw may lie more than a full turn from zero, so angle differences must be wrapped before
  // they become a mouse delta.
  ctx.yaw = r.range(-4.0f * kPi, 4.0f * kPi);
  ctx.pitch = r.range(-1.5f, 1.5f);
  ctx.health = r.range(0.0f, 100.0f);
  ctx.magazine_size = r.next() % 31;
  // The rounds loaded never exceed the magazine: a size of 30 gives 0 to 30. A size of zero skips
  // the draw, so the stream then moves one step less.
  ctx.mag_ammo = ctx.magazine_size == 0 ? 0 : r.next() % (ctx.magazine_size + 1);
  ctx.reserve_ammo = r.next() % 90;
  ctx.money = r.next() % 16001;
  ctx.flash_intensity = r.chance(0.05f) ? r.range(0.0f, 1.0f) : 0.0f;
  ctx.bomb_position = Vec3(r.range(-50.0f, 50.0f), 0.0f, r.range(-50.0f, 50.0f));
  ctx.bomb_timer = r.range(0.0f, 40.0f);
  ctx.dropped_bomb_position = Vec3(r.range(-50.0f, 50.0f), 0.0f, r.range(-50.0f, 50.0f));
  ctx.phase_timer = r.range(0.0f, 120.0f);
  // These counts are not taken from the players added above and may contradict them.
  ctx.alive_teammates = static_cast<i32>(r.next() % 6);
  ctx.alive_enemies = static_cast<i32>(r.next() % 6);
  ctx.buy_allowed = r.chance(0.05f);
  ctx.is_warmup = r.chance(0.1f);
  ctx.is_alive = r.chance(0.97f);
  ctx.is_grounded = r.chance(0.9f);
  ctx.target_visible = r.chance(0.5f);
  ctx.is_reloading = r.chance(0.1f);
  ctx.is_switching = r.chance(0.1f);
  ctx.has_primary = r.chance(0.5f);
  ctx.has_big_pistol = r.chance(0.3f);
  ctx.has_flashbang = r.chance(0.5f);
  ctx.has_smoke = r.chance(0.5f);
  ctx.has_molotov = r.chance(0.5f);
  ctx.has_he = r.chance(0.5f);
  // The bomb flags are drawn one by one, so a context can hold states no real round has, such as a
  // bomb both carried and planted.
  ctx.has_bomb = r.chance(0.3f);
  ctx.in_bomb_zone = r.chance(0.2f);
  ctx.bomb_planted = r.chance(0.2f);
  ctx.bomb_dropped = r.chance(0.1f);
  ctx.round_live = r.chance(0.8f);
  ctx.overtime = r.chance(0.1f);
  ctx.on_bomb_team = r.chance(0.5f);
  ctx.own_team = r.chance(0.5f) ? Team::Red : Team::Blue;
  if (r.chance(0.3f)) ctx.planted_by_team = r.chance(0.5f) ? Team::Red : Team::Blue;
  ctx.gun_type = static_cast<u8>(r.next() % 13);
  ctx.slot_key = static_cast<u8>(1 + r.next() % 8);
  return ctx;
}

TEST(BotDeterminism, RandomisedContextsKeepEveryMouseDeltaFiniteAndWithinItsLimit) {
  const testing::QuietLog quiet;
  Stream r(2024);
  // One brain lives through all the ticks, so its timers, target and aim carry over from one
  // unrelated context to the next.
  BotBrain b(7);
  u64 bad = 0;
  for (u64 t = 0; t < 100'000; ++t) {
    const PlayerInput in = b.think(random_context(r));
    const bool ok = std::isfinite(in.mouse_delta.x) && std::isfinite(in.mouse_delta.y) &&
                    std::abs(in.mouse_delta.x) <= kMaxMouseDelta &&
                    std::abs(in.mouse_delta.y) <= kMaxMouseDelta;
    // bad++ is reached only on a failing tick, so every failure is counted while just the first
    // five are printed.
    if (!ok && bad++ < 5)
      ADD_FAILURE() << "tick " << t << ": (" << in.mouse_delta.x << ", " << in.mouse_delta.y << ")";
  }
  EXPECT_EQ(bad, 0u);
  // The tick counter must advance once per think(), also on ticks where the bot is dead or
  // blinded.
  EXPECT_EQ(b.tick, 100'000u);
}

}  // namespace varlen::client::bot::determinism_test
