// The brain's geometric judgements: threats nearby, where to look, which bearing to hold, and
// how a grenade throw starts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "bot/support/contexts.hpp"
#include "client/bot/bot_brain.hpp"
#include "game/log.hpp"

namespace varlen::client::bot::perception_test {

using testing::add_enemy;
using testing::add_player;
using testing::live_context;
using testing::player_at;

constexpr f32 kPi = std::numbers::pi_v<f32>;

TEST(BotThreats, RecentSightingsAndEnemySoundsNearby) {
  struct Case {
    std::string_view what;
    u64 sighting_age;
    bool threat;
  };
  // Both sides of the age limit: 144 ticks still count, 145 do not. With the 192 ticks to a second
  // seen in the event line test at the end, that is 0.75 s.
  for (const Case c : {Case{"144 ticks old", 144, true}, Case{"145 ticks old", 145, false}}) {
    BotBrain b(42);
    // Must be set before the sighting and exceed its age, since the tick of the sighting is an
    // unsigned difference: 1000 - 145 = 855.
    b.tick = 1000;
    b.sightings.insert_or_assign(
        PlayerId(2), Sighting{{3.0f, 0.0f, 0.0f}, b.tick - c.sighting_age, SightingSource::Visual});
    EXPECT_EQ(b.threat_within(live_context(), 5.0f), c.threat) << c.what;
  }
  struct SoundCase {
    std::string_view what;
    std::optional<Team> team;  // none: not among the remote players
    f32 age;
    bool threat;
  };
  const SoundCase sounds[] = {{"an enemy's", Team::Blue, 1.5f, true},
                              {"an enemy's, too old", Team::Blue, 1.6f, false},
                              {"a teammate's", Team::Red, 0.1f, false},
                              {"a spectator's", Team::Spectator, 0.1f, false},
                              {"an unknown player's", std::nullopt, 0.1f, false}};
  for (const SoundCase& c : sounds) {
    // A new brain has no sightings, so a threat can come from the sound alone.
    const BotBrain b(42);
    BotContext ctx = live_context();
    // Keeps the player list filled in each case, so the unknown player is one missing from a list
    // with others in it.
    add_player(ctx, player_at(9, Team::Red, {0.0f, 0.0f, -50.0f}), false);
    // The maker of the sound stands 40 m off, well outside the 5 m asked about. Only the place of
    // the sound, 4 m away, can make it a threat; the player entry serves to tell the team.
    if (c.team) add_player(ctx, player_at(2, *c.team, {0.0f, 0.0f, -40.0f}), false);
    ctx.heard_sounds.push_back({PlayerId(2), {0.0f, 0.0f, 4.0f}, c.age, SoundEventKind::FootstepRun});
    EXPECT_EQ(b.threat_within(ctx, 5.0f), c.threat) << c.what;
  }
}

TEST(BotAimSource, RulesInOrder) {
  struct Case {
    std::string_view what;
    std::function<void(BotBrain&, BotContext&)> set;
    std::optional<AimSource> source;
    std::optional<Vec3> point;
  };
  // Each case starts from a new brain and context and sets up what its own rule needs. Where a
  // later rule would otherwise answer, the probes are set to 1 m to silence it. An empty source
  // means that the bot has nothing to aim at.
  const Case cases[] = {
      {"a kill being confirmed, even with a target in sight",
       [](BotBrain& b, BotContext& c) {
         add_enemy(c, 2, {0.0f, 0.0f, 10.0f});
         b.target_id = PlayerId(2);
         c.target_visible = true;
         // A running timer is enough to outrank the visible target; the stored point is returned
         // as it is, with no height added.
         b.kill_confirm_timer_sec = 0.2f;
         b.kill_confirm_pos = Vec3(1.0f, 1.0f, 1.0f);
       },
       AimSource::KillConfirm, Vec3(1.0f, 1.0f, 1.0f)},
      {"a visible target",
       [](BotBrain& b, BotContext& c) {
         add_enemy(c, 2, {0.0f, 0.0f, 10.0f});
         b.target_id = PlayerId(2);
         c.target_visible = true;
       },
       AimSource::VisibleTarget, Vec3(0.0f, 1.25f, 10.0f)},
      {"a dead target is none",
       [](BotBrain& b, BotContext& c) {
         add_player(c, player_at(2, Team::Blue, {0.0f, 0.0f, 10.0f}, 0.0f, false), true);
         b.target_id = PlayerId(2);
         c.target_visible = true;
         // Walls 1 m away on all sides leave neither an opening nor a side to watch, so the dead
         // target can't be hidden behind an answer from a later rule.
         c.wall_probes.fill(1.0f);
       },
       std::nullopt, std::nullopt},
      {"a recent hit, the newest of equal ticks last in the list",
       [](BotBrain& b, BotContext&) {
         b.tick = 1000;
         // The hits are 100, 100 and 500 ticks old. The two newest tie and the later entry wins,
         // so x = 6 is expected; picking simply the last entry would give 7.
         b.damage_sources = {{{5.0f, 0.0f, 0.0f}, 900}, {{6.0f, 0.0f, 0.0f}, 900}, {{7.0f, 0.0f, 0.0f}, 500}};
       },
       AimSource::DamageDirection, Vec3(6.0f, kEyeHeight, 0.0f)},
      {"where the target was, led a little",
       [](BotBrain& b, BotContext&) {
         b.last_known_target_pos = Vec3(0.0f, 1.0f, 8.0f);
         b.los_lost_timer = 0.5f;
         // The point moves 0.2 m along x at a speed of 1 m/s, so the lead covers 0.2 s although
         // sight was lost 0.5 s ago.
         b.target_velocity = Vec3(1.0f, 0.0f, 0.0f);
       },
       AimSource::TrackedTarget, Vec3(0.2f, 1.0f, 8.0f)},
      {"a sound",
       [](BotBrain& b, BotContext&) {
         // The visual sighting is the newer one, tick 10 against 5, yet the gunshot is chosen:
         // what was seen does not count as a sound.
         b.sightings.insert_or_assign(PlayerId(2), Sighting{{0.0f, 0.0f, 9.0f}, 10, SightingSource::Visual});
         b.sightings.insert_or_assign(PlayerId(3), Sighting{{4.0f, 0.0f, 4.0f}, 5, SightingSource::Gunshot});
       },
       AimSource::HeardSound, Vec3(4.0f, kEyeHeight, 4.0f)},
      {"an old hit in front",
       [](BotBrain& b, BotContext&) {
         b.tick = 5000;
         // Both hits are too old for the recent hit rule, at 4900 and 4800 ticks. The newer came
         // from behind, at negative z, and is passed over for the older one ahead.
         b.damage_sources = {{{0.0f, 0.0f, 20.0f}, 100}, {{0.0f, 0.0f, -20.0f}, 200}};
       },
       AimSource::DamageDirection, Vec3(0.0f, kEyeHeight, 20.0f)},
      {"an opening",
       [](BotBrain&, BotContext& c) {
         c.wall_probes.fill(3.0f);
         // One probe reads 9 m among walls at 3 m. The aim point is set 6 m along it, not at the
         // wall itself.
         c.wall_probes[0] = 9.0f;
       },
       AimSource::Opening, Vec3(0.0f, kEyeHeight, 6.0f)},
      {"the path ahead", [](BotBrain& b, BotContext&) { b.smoothed_flow_direction = Vec3(0.5f, 0.0f, 0.0f); },
       AimSource::PathAhead, Vec3(10.0f, kEyeHeight, 0.0f)},
      {"the open side beside a wall ahead",
       [](BotBrain&, BotContext& c) {
         c.wall_probes.fill(4.0f);
         // An empty probe met no wall and so counts as open. Here it makes a side to watch rather
         // than an opening, as the wall 4 m ahead blocks the view.
         c.wall_probes[4] = std::nullopt;
       },
       AimSource::Watch, Vec3(-6.0f, kEyeHeight, 0.0f)},
      {"the entrance", [](BotBrain&, BotContext& c) { c.wall_probes.fill(5.5f); }, AimSource::Watch,
       Vec3(0.0f, 1.5f, 10.0f)},
      {"the target where it is",
       [](BotBrain& b, BotContext& c) {
         // The enemy is not in view and target_visible stays unset, so its actual position is used
         // only after the other rules found nothing.
         add_enemy(c, 2, {0.0f, 0.0f, 10.0f}, false);
         b.target_id = PlayerId(2);
         c.wall_probes.fill(1.0f);
       },
       AimSource::TrackedTarget, Vec3(0.0f, 1.25f, 10.0f)},
      {"nothing at all", [](BotBrain&, BotContext& c) { c.wall_probes.fill(1.0f); }, std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    BotBrain b(42);
    BotContext ctx = live_context();
    c.set(b, ctx);
    const auto aim = b.effective_aim_source(ctx);
    // A mismatch ends the whole test here, because the lines below read both optionals.
    ASSERT_EQ(aim.has_value(), c.source.has_value()) << c.what;
    // The expected source and point are empty as well in these cases and must not be dereferenced.
    if (!aim) continue;
    EXPECT_EQ(aim->source, *c.source) << c.what;
    EXPECT_NEAR(aim->point.x, c.point->x, 1e-5f) << c.what;
    EXPECT_NEAR(aim->point.y, c.point->y, 1e-5f) << c.what;
    EXPECT_NEAR(aim->point.z, c.point->z, 1e-5f) << c.what;
  }
}

TEST(BotPositioning, WatchingTheOpenSide) {
  struct Case {
    std::string_view what;
    std::optional<f32> front, right, left;
    std::optional<f32> watch_x;  // the point's x at yaw 0 (probe 4 lies toward −x)
  };
  // A wall 3 m ahead is needed before a side is watched; at 6 m there is none. Sides of 20 and
  // 20.5 m are too alike to choose between, while 20 against 8 picks the right. The point lies 6 m
  // out on the chosen side.
  const Case cases[] = {{"no wall ahead", 6.0f, std::nullopt, 2.0f, std::nullopt},
                        {"both sides open alike", 3.0f, 20.0f, 20.5f, std::nullopt},
                        {"both open, one more so", 3.0f, 20.0f, 8.0f, -6.0f},
                        {"only the left open", 3.0f, 2.0f, std::nullopt, 6.0f},
                        {"neither", 3.0f, 2.0f, 3.0f, std::nullopt}};
  for (const Case& c : cases) {
    BotContext ctx = live_context();
    // Probe 0 looks ahead, 4 to the right and 12 to the left. At yaw 0 the bot faces positive z,
    // which puts its right at negative x.
    ctx.wall_probes[0] = c.front;
    ctx.wall_probes[4] = c.right;
    ctx.wall_probes[12] = c.left;
    const auto watch = best_perpendicular_watch(ctx);
    ASSERT_EQ(watch.has_value(), c.watch_x.has_value()) << c.what;
    if (watch) {
      EXPECT_NEAR(watch->x, *c.watch_x, 1e-5f) << c.what;
    }
  }
}

TEST(BotPositioning, HoldingBearings) {
  // Walled within 5 m all round: nowhere to hold.
  BotBrain b(42);
  BotContext ctx = live_context();
  ctx.wall_probes.fill(5.0f);
  EXPECT_FALSE(b.entrance_hold_bearing(ctx));
  // Open to the right only, the expected enemies to the right: hold probe 4's bearing.
  ctx.wall_probes[4] = std::nullopt;
  // The centroid lies in the direction of probe 4, so the open side and the expected enemies agree
  // on the bearing.
  b.enemy_centroid = Vec3(-20.0f, kEyeHeight, 0.0f);
  ASSERT_TRUE(b.entrance_hold_bearing(ctx));
  // A bearing is the angle from positive z toward positive x, so negative x is -π/2.
  EXPECT_NEAR(*b.entrance_hold_bearing(ctx), -kPi / 2.0f, 1e-5f);
  // Near the goal the enemy's path decides.
  ctx.goal_position = Vec3(3.0f, 0.0f, 0.0f);
  // The probe and the centroid still point to -π/2 from the step above, so an answer of π shows
  // that the enemy's path has overridden them.
  ctx.enemy_path_direction = Vec3(0.0f, 0.0f, -1.0f);
  // The bearing follows the path direction itself, not its reverse: negative z is π. The
  // comparison is of plain numbers, so -π would fail although it is the same heading.
  EXPECT_NEAR(*b.hold_anchor_bearing(ctx), kPi, 1e-5f);
}

TEST(BotGrenades, AThrowStartsBySwitchingToTheGrenade) {
  struct Case {
    u8 slot;
    Vec3 target;
  };
  // A visible target 30 m ahead; the HE aims at the enemies' centroid instead.
  const Case cases[] = {{kSlotFlashbang, {0.0f, 3.75f, 30.0f}},
                        {kSlotSmoke, {0.0f, 1.25f, 15.0f}},
                        {kSlotHe, {10.0f, 1.05f, 10.0f}},
                        {kSlotMolotov, {0.0f, 0.25f, 30.0f}}};
  for (const Case& c : cases) {
    BotBrain b(42);
    // Cleared so that no aim offset held by the brain shifts the target across the 15 m limit.
    b.grenade_target_offset = Vec3(0.0f);
    b.enemy_centroid = Vec3(10.0f, kEyeHeight, 10.0f);
    BotContext ctx = live_context();
    add_enemy(ctx, 2, {0.0f, 0.0f, 30.0f});
    b.target_id = PlayerId(2);
    ctx.target_visible = true;
    game::log::CaptureSink log;
    const PlayerInput in = b.action_throw_grenade(ctx, c.slot);
    // The first tick may select the slot and do nothing else: comparing whole inputs also rules
    // out movement, turning or an early fire button.
    PlayerInput only_slot;
    only_slot.weapon_slot = c.slot;
    EXPECT_EQ(in, only_slot);
    EXPECT_EQ(b.grenade_phase, GrenadePhase(grenade_phase::Switching{c.slot, 42}));
    const bool short_throw = glm::length(c.target) < 15.0f;
    // Matched only up to the opening bracket, so the target's coordinates are not checked here.
    EXPECT_TRUE(log.contains(fmt::format("[BOT] Starting grenade throw: slot={} target=Some(Vec3(", c.slot)));
    EXPECT_TRUE(log.contains(fmt::format("short={}", short_throw)));
  }
}

// Ten bots write to their host's terminal: an event a bot meets on every tick of a fight (a new
// danger spot, a flinch) is written once a second of its ticks, per kind, and the next line of
// the kind counts those held back.
TEST(BotEventLines, EachKindIsWrittenOnceASecondOfTicksAndTheNextCountsWhatWasHeldBack) {
  BotBrain b(42);
  game::log::CaptureSink log;
  const auto hit_from = [&](u64 tick, f32 x) {
    // The tick is moved by hand before each hit, since the brain never thinks in this test and the
    // limit on lines counts in these ticks.
    b.tick = tick;
    b.register_hit({x, 0.0f, 0.0f});
  };
  hit_from(0, 0.0f);
  hit_from(0, 10.0f);
  hit_from(0, 20.0f);
  // One tick short of the 192 that must pass since the last written line, so it is held back; the
  // next hit, at 192, is written.
  hit_from(191, 30.0f);
  hit_from(192, 40.0f);
  // Only 108 ticks after the last written line, so it is held back, and no later line follows to
  // count it.
  hit_from(300, 50.0f);
  // The hits at 10, 20 and 30 are the three held back. The hit at 40 is the fifth spot, yet the
  // total reads 4, so the number of spots tracked does not grow with every hit.
  EXPECT_EQ(log.messages(game::log::Level::Info, "client::bot_brain::perception"),
            (std::vector<std::string>{
                "[BOT] Danger-spot recorded at (0.0,0.0,0.0), tracking 1 total",
                "[BOT] Flinch triggered — hit registered",
                "[BOT] Danger-spot recorded at (40.0,0.0,0.0), tracking 4 total (3 more held back)",
            }))
      << "the flinch is a kind of its own; its cooldown runs only while the brain thinks";
}

}  // namespace varlen::client::bot::perception_test
