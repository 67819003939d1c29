// The brain's state and its tick: the random source, creation and the per-life reset, and the
// stages of `think` (death, buying, blindness, memory, perception, target choice).
#include "client/bot/bot_brain.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bot/support/contexts.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"

namespace varlen::client::bot::bot_brain_test {

using testing::add_enemy;
using testing::add_player;
using testing::live_context;
using testing::player_at;

// Far beyond 32 bits, so that the draws depend on the upper half of the key as well.
constexpr u64 kBigSeed = 1'700'000'000'123'456'789ull;

TEST(BotRand, GoldenValues) {
  struct Case {
    u64 key;
    u32 numerator;  // of 65536
  };
  // Worked by hand from the multiplier, increment and shifts; keys differing only in bit 63 draw
  // alike (that bit folds into bits the result never keeps).
  const Case cases[] = {{0, 51849},
                        {1, 45125},
                        {42, 8496},
                        {u64{1} << 63, 51849},
                        {~u64{0}, 62601},
                        {kBigSeed + 0, 53931},
                        {kBigSeed + 2, 8448},
                        {kBigSeed + 313, 64758},
                        {kBigSeed + 911, 57571}};
  // Compared exactly, because a 16-bit numerator over 65536 has no rounding in a float.
  for (const Case& c : cases) EXPECT_EQ(bot_rand(c.key), static_cast<f32>(c.numerator) / 65536.0f) << c.key;
}

TEST(BotBrainNew, PersonalityFromTheSeed) {
  struct Case {
    u64 seed;
    f32 skill, reaction, trigger, aggression, flank, offset_x, offset_z;
  };
  // The two rows show how the values hang together. Aggression is the raw draw of the seed, 8496 /
  // 65536 = 0.1296 for seed 42, and for the big seed the skill is the draw of seed + 2. In both
  // rows the reaction is 0.55 − 0.25 × skill and the trigger pull 0.22 − 0.12 × skill.
  const Case cases[] = {
      {42, 0.025970459f, 0.5435074f, 0.21688354f, 0.12963867f, 0.50787967f, 1.2695312f, -0.19645691f},
      {kBigSeed, 0.12890625f, 0.51777345f, 0.20453125f, 0.8229218f, -0.10466309f, 1.8675995f, -1.6018677f},
  };
  for (const Case& c : cases) {
    const BotBrain b(c.seed);
    EXPECT_EQ(b.personality_seed, c.seed);
    EXPECT_FLOAT_EQ(b.skill, c.skill) << c.seed;
    EXPECT_FLOAT_EQ(b.reaction_base, c.reaction) << c.seed;
    // The first reaction starts with the full base time on the clock.
    EXPECT_FLOAT_EQ(b.reaction_timer, c.reaction) << c.seed;
    EXPECT_FLOAT_EQ(b.trigger_pull_base, c.trigger) << c.seed;
    EXPECT_FLOAT_EQ(b.aggression, c.aggression) << c.seed;
    EXPECT_FLOAT_EQ(b.flank_bias, c.flank) << c.seed;
    EXPECT_FLOAT_EQ(b.grenade_target_offset.x, c.offset_x) << c.seed;
    EXPECT_EQ(b.grenade_target_offset.y, 0.0f);
    EXPECT_FLOAT_EQ(b.grenade_target_offset.z, c.offset_z) << c.seed;
    EXPECT_EQ(b.aim_height_offset, 1.25f);
    EXPECT_EQ(b.stuck_check_timer, 1.5f);
    EXPECT_EQ(b.stuck_orbit_timer, 3.0f);
    EXPECT_EQ(b.strafe_phase, StrafePhase(strafe_phase::Moving{30, false}));
    // The largest u64, which no tick count reached in play equals, stands for a life that has no
    // spawn anchor yet.
    EXPECT_EQ(b.spawn_anchor_life, ~u64{0});
    EXPECT_EQ(b.tick, 0u);
    EXPECT_FALSE(b.target_id);
    EXPECT_EQ(b.current_action, BotAction::Wander);
  }
}

TEST(BotBrainReset, ResetsThePerLifeStateAndKeepsTheRest) {
  BotBrain b(kBigSeed);
  b.tick = 500;
  // One entry pairs spoiling some state with checking that the reset restored it. State that a new
  // life must clear belongs in this table, otherwise forgetting it in the reset goes unnoticed.
  struct Field {
    std::string_view name;
    std::function<void(BotBrain&)> spoil;
    std::function<bool(const BotBrain&)> holds;
  };
  const Vec3 somewhere{1.0f, 2.0f, 3.0f};
  const Field reset[] = {
      {"current_action", [](BotBrain& x) { x.current_action = BotAction::Engage; },
       [](const BotBrain& x) { return x.current_action == BotAction::Wander; }},
      {"action_commitment_timer", [](BotBrain& x) { x.action_commitment_timer = 2; },
       [](const BotBrain& x) { return x.action_commitment_timer == 0; }},
      {"grenade_phase", [](BotBrain& x) { x.grenade_phase = grenade_phase::Throwing{true}; },
       [](const BotBrain& x) { return x.grenade_phase == GrenadePhase(grenade_phase::Idle{}); }},
      {"fire_pattern",
       [](BotBrain& x) {
         x.fire_pattern = {3, 2};
       },
       [](const BotBrain& x) { return x.fire_pattern == FirePattern{}; }},
      {"stuck timers and samples",
       [&](BotBrain& x) {
         x.stuck_check_timer = 0.1f;
         x.stuck_orbit_sample_pos = somewhere;
         x.stuck_orbit_timer = 0.2f;
         x.unstick_timer = 1;
         x.stuck_count = 4;
         x.stuck_hotspot_ttl = 2;
       },
       [](const BotBrain& x) {
         // The two timers go back to their full intervals, 1.5 s and 3 s, not to zero. A zero
         // would make a check due at once in the new life.
         return x.stuck_check_timer == 1.5f && x.stuck_orbit_sample_pos == Vec3(0.0f) &&
                x.stuck_orbit_timer == 3.0f && x.unstick_timer == 0 && x.stuck_count == 0 &&
                x.stuck_hotspot_ttl == 0;
       }},
      {"target memory",
       [&](BotBrain& x) {
         x.last_known_target_pos = somewhere;
         x.los_lost_timer = 1;
         x.target_stationary_timer = 1;
         x.last_target_sample_pos = somewhere;
       },
       [](const BotBrain& x) {
         return !x.last_known_target_pos && x.los_lost_timer == 0 && x.target_stationary_timer == 0 &&
                !x.last_target_sample_pos;
       }},
      {"buying",
       [](BotBrain& x) {
         x.bought_this_round = true;
         x.buy_queue = {4, 7};
         x.buy_planned = true;
         x.buy_cooldown_ticks = 5;
         x.last_grenade_tick = 9;
       },
       [](const BotBrain& x) {
         return !x.bought_this_round && x.buy_queue.empty() && !x.buy_planned && x.buy_cooldown_ticks == 0 &&
                !x.last_grenade_tick;
       }},
      {"aim state",
       [&](BotBrain& x) {
         x.aim_vel_yaw = 1;
         x.aim_vel_pitch = 1;
         x.smoothed_aim_target = somewhere;
         x.vel_sample_timer = 1;
         x.last_sampled_target_pos = somewhere;
         x.last_sampled_target_id = PlayerId(3);
         x.target_velocity = somewhere;
         x.tracking_lag_timer = 1;
         x.lead_error = somewhere;
         x.lead_error_refresh_timer = 1;
         x.overshoot_yaw = x.overshoot_pitch = x.overshoot_timer = 1;
         x.aim_settled_sec = 1;
       },
       [](const BotBrain& x) {
         return x.aim_vel_yaw == 0 && x.aim_vel_pitch == 0 && !x.smoothed_aim_target &&
                x.vel_sample_timer == 0 && !x.last_sampled_target_pos && !x.last_sampled_target_id &&
                x.target_velocity == Vec3(0.0f) && x.tracking_lag_timer == 0 && x.lead_error == Vec3(0.0f) &&
                x.lead_error_refresh_timer == 0 && x.overshoot_yaw == 0 && x.overshoot_pitch == 0 &&
                x.overshoot_timer == 0 && x.aim_settled_sec == 0;
       }},
      {"enemy memory",
       [&](BotBrain& x) {
         x.seen_enemies.insert(PlayerId(2));
         x.sightings.insert_or_assign(PlayerId(2), Sighting{somewhere, 1, SightingSource::Gunshot});
         x.was_dead_last_tick.insert(PlayerId(3));
         x.respawn_observed_tick.insert_or_assign(PlayerId(3), 4);
         x.damage_sources.push_back({somewhere, 1});
       },
       [](const BotBrain& x) {
         return x.seen_enemies.empty() && x.sightings.empty() && x.was_dead_last_tick.empty() &&
                x.respawn_observed_tick.empty() && x.damage_sources.empty();
       }},
      {"movement layer",
       [](BotBrain& x) {
         x.path_drift_target = x.path_drift_current = x.path_drift_refresh_timer = 1;
         x.wall_repulsion_smoothed = 1;
         x.comfort_strafe_hold_ticks = 5;
         x.plan_commit_hold_ticks = 5;
         x.plan_commit_slot = 3;
         x.separation_lateral_smoothed = 1;
         x.retreat_strafe_hold_ticks = 5;
         x.smoothed_flow_direction = Vec3(1.0f, 0.0f, 0.0f);
       },
       [](const BotBrain& x) {
         return x.path_drift_target == 0 && x.path_drift_current == 0 && x.path_drift_refresh_timer == 0 &&
                x.wall_repulsion_smoothed == 0 && x.comfort_strafe_hold_ticks == 0 &&
                x.plan_commit_hold_ticks == 0 && !x.plan_commit_slot && x.separation_lateral_smoothed == 0 &&
                x.retreat_strafe_hold_ticks == 0 && x.smoothed_flow_direction == Vec3(0.0f);
       }},
      {"action state",
       [](BotBrain& x) {
         x.reactive_jink_cooldown_ticks = 5;
         x.standing_elapsed_ticks = 5;
         x.wander_saturation_sec = 5;
         x.hold_scan_current_offset = x.hold_scan_target_offset = x.hold_scan_refresh_timer = 1;
         x.hold_anchor_yaw = 1;
         x.flinch_timer_sec = x.flinch_cooldown_sec = x.hesitation_timer_sec = 1;
         x.was_firing_last_tick = true;
         x.kill_confirm_timer_sec = 1;
         x.kill_confirm_pos = Vec3(1.0f);
         x.primary_known_dry = true;
       },
       [](const BotBrain& x) {
         return x.reactive_jink_cooldown_ticks == 0 && x.standing_elapsed_ticks == 0 &&
                x.wander_saturation_sec == 0 && x.hold_scan_current_offset == 0 &&
                x.hold_scan_target_offset == 0 && x.hold_scan_refresh_timer == 0 && !x.hold_anchor_yaw &&
                x.flinch_timer_sec == 0 && x.flinch_cooldown_sec == 0 && x.hesitation_timer_sec == 0 &&
                !x.was_firing_last_tick && x.kill_confirm_timer_sec == 0 && !x.kill_confirm_pos &&
                !x.primary_known_dry;
       }},
  };
  // Everything is spoiled before the single reset, so no check can pass just because a value still
  // had its default.
  for (const Field& f : reset) f.spoil(b);
  // From here on come values the reset must leave alone, set to something a fresh brain does not
  // have so that an overeager reset is seen.
  b.target_id = PlayerId(9);
  b.reaction_timer = 0.3f;
  b.strafe_phase = strafe_phase::Standing{5, true};
  b.enemy_centroid = somewhere;
  b.had_los_to_target = true;
  b.aim_jitter_yaw = 0.01f;
  b.aim_height_offset = 1.55f;
  b.comfort_strafe_right = true;
  // A second brain from the same seed serves as the reference for the personality.
  const BotBrain personality(kBigSeed);

  b.reset_for_new_life();
  for (const Field& f : reset) EXPECT_TRUE(f.holds(b)) << f.name;
  // Taken from the brain's tick, which runs on across lives.
  EXPECT_EQ(b.life_started_tick, 500u);
  // The next life's grenade offset is drawn from the seed and the tick.
  EXPECT_FLOAT_EQ(b.grenade_target_offset.x, (bot_rand(kBigSeed + 500 + 911) - 0.5f) * 5.0f);
  // The tick is part of the key, so lives of the same bot get different offsets. A draw from 0 to
  // 1, less a half and times 5, lands within 2.5 m either way.
  EXPECT_FLOAT_EQ(b.grenade_target_offset.z, (bot_rand(kBigSeed + 500 + 912) - 0.5f) * 5.0f);
  // Kept: the target, the personality, the aim and strafe state.
  EXPECT_EQ(b.target_id, PlayerId(9));
  EXPECT_EQ(b.reaction_timer, 0.3f);
  EXPECT_EQ(b.strafe_phase, StrafePhase(strafe_phase::Standing{5, true}));
  EXPECT_EQ(b.enemy_centroid, somewhere);
  EXPECT_TRUE(b.had_los_to_target);
  EXPECT_EQ(b.aim_jitter_yaw, 0.01f);
  EXPECT_EQ(b.aim_height_offset, 1.55f);
  EXPECT_TRUE(b.comfort_strafe_right);
  EXPECT_EQ(b.personality_seed, personality.personality_seed);
  EXPECT_EQ(b.skill, personality.skill);
  EXPECT_EQ(b.aggression, personality.aggression);
  EXPECT_EQ(b.flank_bias, personality.flank_bias);
}

// ---- The tick ---------------------------------------------------------------------------------

TEST(BotThink, ADeadBotStandsStillAndComesBackAsAFreshLife) {
  BotBrain b(42);
  BotContext ctx = live_context();
  b.target_id = PlayerId(5);
  b.current_action = BotAction::Engage;
  b.grenade_phase = grenade_phase::Aiming{{}, 3, false};
  ctx.is_alive = false;
  // Being dead resets the brain on each of the three ticks. The last reset runs on tick 2 and the
  // counter moves on afterwards, hence 2 for the life's start and 3 for the tick.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b.think(ctx), PlayerInput{});
  EXPECT_EQ(b.tick, 3u);
  EXPECT_EQ(b.life_started_tick, 2u);
  EXPECT_EQ(b.current_action, BotAction::Wander);
  EXPECT_EQ(b.grenade_phase, GrenadePhase(grenade_phase::Idle{}));
  // The reset spares the target, so it outlasts death.
  EXPECT_EQ(b.target_id, PlayerId(5));
  EXPECT_EQ(b.skill, BotBrain(42).skill);
}

// A seed whose primary roll on tick 0 lies at or above `at_least`.
u64 seed_with_primary_roll(f32 at_least) {
  // Tries seeds upward from 1. The threshold has to stay below 1, as no draw reaches that and the
  // search would not end.
  for (u64 s = 1;; ++s)
    if (bot_rand(s + 313) >= at_least) return s;
}

TEST(BotThink, BuysOneCodeEverySeventeenTicks) {
  // A threshold of 0 accepts the first seed tried.
  BotBrain b(seed_with_primary_roll(0.0f));
  BotContext ctx = live_context();
  ctx.buy_allowed = true;
  ctx.money = 16000;
  std::vector<std::pair<u64, u8>> sent;
  // 120 ticks have room for seven sends at this pace, so a purchase beyond the expected five would
  // be noticed.
  for (u64 t = 0; t < 120; ++t) {
    const PlayerInput in = b.think(ctx);
    if (in.buy_weapon) sent.emplace_back(t, *in.buy_weapon);
    EXPECT_FALSE(in.forward) << t;  // the buy phase is stood through
  }
  // A primary and the four grenades, from the first tick on.
  ASSERT_EQ(sent.size(), 5u);
  // That is ticks 0, 17, 34, 51 and 68.
  for (usize i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].first, 17 * i);
  EXPECT_TRUE(sent[0].second == kBuyRifle || sent[0].second == kBuySniper);
  // Set by the purchases themselves, as the table test below shows with a round in which nothing
  // is bought.
  EXPECT_TRUE(b.bought_this_round);
}

TEST(BotThink, PurchasesByMoneyAndRolls) {
  struct Case {
    std::string_view what;
    u32 money;
    bool has_primary, has_big_pistol;
    // Instead of a literal seed a case states which draws it needs, and the loop below looks for a
    // seed that has them.
    std::function<bool(u64 seed)> rolls;  // on tick 0
    std::vector<u8> bought;
  };
  // The three offsets must match the keys the brain draws with. On tick 0 the tick adds nothing,
  // so seed plus offset is the whole key.
  const auto primary = [](u64 s) { return bot_rand(s + 313); };
  const auto sniper = [](u64 s) { return bot_rand(s + 71); };
  const auto smg_or_shotgun = [](u64 s) { return bot_rand(s + 137); };
  // Grenades follow the circle flashbang, smoke, molotov, HE, entered at seed % 4: a seed with
  // remainder 2 begins with the molotov and ends with the smoke. The list stops early when the
  // money is spent, so after a rifle from 3200 two are left, and after a shotgun from 1500 one.
  const Case cases[] = {
      {"a rifle, then grenades from the seed's turn",
       3200,
       false,
       false,
       [&](u64 s) { return primary(s) < 0.8f && s % 4 == 0; },
       {kBuyRifle, kBuyFlashbang, kBuySmoke}},
      {"a sniper rifle",
       6000,
       false,
       false,
       [&](u64 s) { return primary(s) < 0.8f && sniper(s) < 0.25f && s % 4 == 2; },
       {kBuySniper, kBuyMolotov, kBuyHe, kBuyFlashbang, kBuySmoke}},
      {"a shotgun",
       1500,
       false,
       false,
       [&](u64 s) { return primary(s) < 0.4f && smg_or_shotgun(s) < 0.4f && s % 4 == 3; },
       {kBuyShotgun, kBuyHe}},
      {"an SMG",
       1500,
       false,
       false,
       [&](u64 s) {
         // Differs from the shotgun case in the primary roll: below 0.4 gives the shotgun, from
         // 0.4 up to 0.67 the SMG.
         return primary(s) >= 0.4f && primary(s) < 0.67f && smg_or_shotgun(s) < 0.4f && s % 4 == 0;
       },
       {kBuySmg, kBuyFlashbang}},
      {"saving between 1250 and 2999: nothing, grenades included",
       2000,
       false,
       false,
       [&](u64 s) { return primary(s) >= 0.67f; },
       {}},
      {"a big pistol", 800, false, false, [&](u64 s) { return primary(s) < 0.5f; }, {kBuyBigPistol}},
      {"a big pistol already owned",
       800,
       false,
       true,
       [&](u64 s) { return primary(s) < 0.5f && s % 4 == 1; },
       {kBuySmoke, kBuyMolotov}},
      {"a primary owned: grenades only", 450, true, false, [](u64 s) { return s % 4 == 1; }, {kBuySmoke}},
  };
  for (const Case& c : cases) {
    // Takes the smallest seed that fits. A condition that no seed can meet would loop here for
    // good, so the ranges in a case must not contradict each other.
    u64 seed = 1;
    while (!c.rolls(seed)) ++seed;
    BotBrain b(seed);
    BotContext ctx = live_context();
    ctx.buy_allowed = true;
    ctx.money = c.money;
    ctx.has_primary = c.has_primary;
    ctx.has_big_pistol = c.has_big_pistol;
    // Long enough for the whole queue at one code per 17 ticks, and for an unwanted extra one to
    // appear.
    std::vector<u8> bought;
    for (int t = 0; t < 120; ++t)
      if (const PlayerInput in = b.think(ctx); in.buy_weapon) bought.push_back(*in.buy_weapon);
    EXPECT_EQ(bought, c.bought) << c.what;
    // A round of saving leaves the flag down, since it stands for something having been bought and
    // not for the decision being made.
    EXPECT_EQ(b.bought_this_round, !c.bought.empty()) << c.what;
  }
}

TEST(BotThink, TheBuyPhaseIsStoodThroughButTheWarmUpIsPlayed) {
  // A roll of 0.67 or more with 2000 is the saving case of the table above, so a blank input
  // cannot be mistaken for a purchase.
  BotBrain b(seed_with_primary_roll(0.67f));
  BotContext ctx = live_context();
  ctx.buy_allowed = true;
  ctx.money = 2000;  // saving: nothing to send
  EXPECT_EQ(b.think(ctx), PlayerInput{});
  // Money and buy permission stay as they were, so the warm-up flag alone lets the bot walk.
  ctx.is_warmup = true;
  EXPECT_TRUE(b.think(ctx).forward);
}

TEST(BotThink, AFlashAboveThresholdOnlyCrouches) {
  struct Case {
    f32 flash;
    bool blinded;
  };
  // The threshold itself does not blind: 0.35 is still played through, and a value barely above it
  // is not.
  for (const Case c : {Case{0.35f, false}, Case{0.3500001f, true}}) {
    BotBrain b(42);
    b.reaction_timer = 0.0f;
    BotContext ctx = live_context();
    ctx.flash_intensity = c.flash;
    const PlayerInput in = b.think(ctx);
    // Comparing the whole input also rules out a turn, a step or a shot while blinded.
    PlayerInput crouch_only;
    crouch_only.crouch = true;
    EXPECT_EQ(in == crouch_only, c.blinded) << c.flash;
    // Blindness puts the reaction timer to 0.55 s, so the bot does not fire the moment its sight
    // returns.
    EXPECT_EQ(b.reaction_timer, c.blinded ? 0.55f : 0.0f) << c.flash;
  }
}

TEST(BotThink, SightingsAndDamageAreForgottenByAge) {
  struct Case {
    u64 sighting_age, damage_age;
    bool sighting_kept, damage_kept;
  };
  // At 192 ticks a second these are 4 s for sightings and 18 s for damage. The limit itself is
  // still kept and one tick more is forgotten.
  const Case cases[] = {{768, 3456, true, true}, {769, 3457, false, false}};
  for (const Case& c : cases) {
    BotBrain b(42);
    // Set high because ages are subtracted from an unsigned tick, which would wrap around near
    // zero.
    b.tick = 10000;
    b.sightings.insert_or_assign(PlayerId(2), Sighting{{}, b.tick - c.sighting_age, SightingSource::Gunshot});
    b.damage_sources.push_back({{}, b.tick - c.damage_age});
    (void)b.think(live_context());
    EXPECT_EQ(b.sightings.contains(PlayerId(2)), c.sighting_kept) << c.sighting_age;
    EXPECT_EQ(b.damage_sources.size(), c.damage_kept ? 1u : 0u) << c.damage_age;
  }
}

TEST(BotThink, HeardSoundsMakeSightingsOfEnemiesOnly) {
  struct Case {
    std::string_view what;
    Team team;
    bool in_remote_players;
    f32 age;
    u64 known_at;  // 0: no sighting yet
    std::optional<Sighting> after;
  };
  const Vec3 heard{4.0f, 0.0f, 9.0f};
  const Vec3 seen{1.0f, 0.0f, 1.0f};
  // A sound's age is turned into ticks and cut to a whole number: 0.5 s is 96 ticks, 0.1 s is 19.2
  // and becomes 19. From tick 1000 the first gives 904, which loses against a sighting of 950, and
  // the second gives 981, which replaces it.
  const Case cases[] = {
      {"an enemy's gunshot", Team::Blue, true, 0.5f, 0, Sighting{heard, 1000 - 96, SightingSource::Gunshot}},
      {"a teammate's", Team::Red, true, 0.5f, 0, std::nullopt},
      {"a spectator's", Team::Spectator, true, 0.5f, 0, std::nullopt},
      {"a player not in the remote players", Team::Blue, false, 0.5f, 0, std::nullopt},
      {"older than what is known", Team::Blue, true, 0.5f, 950, Sighting{seen, 950, SightingSource::Visual}},
      {"newer than what is known", Team::Blue, true, 0.1f, 950,
       Sighting{heard, 1000 - 19, SightingSource::Gunshot}},
  };
  for (const Case& c : cases) {
    BotBrain b(42);
    b.tick = 1000;
    BotContext ctx = live_context();
    // Without this teammate, the case of the unlisted player would meet an empty map. That is a
    // different situation, checked on its own at the end of the test.
    add_player(ctx, player_at(7, Team::Red, {0.0f, 0.0f, -30.0f}), false);  // the map is never empty
    // Placed behind the bot, which faces +z, so that a sighting can only come from the sound.
    if (c.in_remote_players) add_player(ctx, player_at(2, c.team, {0.0f, 0.0f, -20.0f}), false);
    if (c.known_at != 0)
      b.sightings.insert_or_assign(PlayerId(2), Sighting{seen, c.known_at, SightingSource::Visual});
    ctx.heard_sounds.push_back({PlayerId(2), heard, c.age, SoundEventKind::Gunshot});
    (void)b.think(ctx);
    const Sighting* s = b.sightings.find(PlayerId(2));
    // Ends the test on a mismatch, before either side is dereferenced.
    ASSERT_EQ(s != nullptr, c.after.has_value()) << c.what;
    if (s) {
      EXPECT_EQ(*s, *c.after) << c.what;
    }
  }
  // Without any remote player no sound is heard.
  BotBrain b(42);
  BotContext ctx = live_context();
  ctx.heard_sounds.push_back({PlayerId(2), heard, 0.1f, SoundEventKind::FootstepRun});
  (void)b.think(ctx);
  EXPECT_TRUE(b.sightings.empty());
}

TEST(BotThink, AnEnemyIsSeenWithinTheFieldOfView) {
  // At yaw 0 the facing dot of an enemy at (x, z) on the unit circle is z: find the x that puts
  // the float dot exactly on the threshold.
  const f32 limit = 0.6442177f;
  // The root is rounded, so the length may come out slightly below 1. The loop then raises x one
  // float at a time until the length is exactly 1 and the edge case really lies on the edge.
  f32 x = std::sqrt(1.0f - limit * limit);
  while (std::sqrt(x * x + limit * limit) != 1.0f) x = std::nextafter(x, 1.0f);
  struct Case {
    std::string_view what;
    Vec3 at;
    bool los, seen;
  };
  // Both conditions are needed. The enemy ahead has a facing dot of 1 but no line of sight, the
  // one behind has sight but −1, and the last one misses the limit with 0.6 against 0.644.
  const Case cases[] = {
      {"exactly on the edge", Vec3(x, 0.0f, limit) * 20.0f, true, true},
      {"ahead without line of sight", {0.0f, 0.0f, 20.0f}, false, false},
      {"behind with line of sight", {0.0f, 0.0f, -20.0f}, true, false},
      {"just outside", Vec3(0.8f, 0.0f, 0.6f) * 20.0f, true, false},
  };
  for (const Case& c : cases) {
    BotBrain b(42);
    BotContext ctx = live_context();
    add_enemy(ctx, 2, c.at, c.los);
    (void)b.think(ctx);
    EXPECT_EQ(b.seen_enemies.contains(PlayerId(2)), c.seen) << c.what;
    // Seeing the one enemy there is also makes it the target on the same tick.
    EXPECT_EQ(b.target_id == PlayerId(2), c.seen) << c.what;
  }
}

TEST(BotThink, ATargetSeenToRespawnTakesLongerToReactTo) {
  struct Case {
    u64 ticks_since_respawn;
    f32 extra;
  };
  // The extra second applies at 100 ticks after the respawn and is gone at 288, which is 1.5 s.
  for (const Case c : {Case{100, 1.0f}, Case{288, 0.0f}}) {
    BotBrain b(42);
    BotContext ctx = live_context();
    add_enemy(ctx, 2, {0.0f, 0.0f, 20.0f}, false);
    // The brain has to witness the death first: a respawn is the change from dead on one tick to
    // alive on a later one.
    ctx.remote_players[PlayerId(2)].is_alive = false;
    (void)b.think(ctx);  // seen dead
    ctx.remote_players[PlayerId(2)].is_alive = true;
    (void)b.think(ctx);  // back to life, out of sight
    // Noted on the second tick, number 1, although the enemy is out of sight.
    EXPECT_EQ(*b.respawn_observed_tick.find(PlayerId(2)), 1u);
    // The counter stands at 2 after two ticks. Adding one less than the wanted age makes the next
    // `think` run exactly that many ticks after tick 1.
    b.tick += c.ticks_since_respawn - 1;
    ctx.los_by_player[PlayerId(2)] = true;
    // Capturing starts here, so a line from the two earlier ticks cannot satisfy the check.
    game::log::CaptureSink log;
    (void)b.think(ctx);
    ASSERT_EQ(b.target_id, PlayerId(2));
    // Choosing the target uses the note up, so the delay is not added a second time.
    EXPECT_FALSE(b.respawn_observed_tick.contains(PlayerId(2)));
    // Just seen, straight ahead: the reaction is the base, less the noticed enemy's 0.08 (its
    // sighting is this tick's), plus the respawn's second.
    EXPECT_TRUE(log.contains(fmt::format("reaction={:.2f}s (surprise=-0.08 respawn={:+.2f})",
                                         b.reaction_base - 0.08f + c.extra, c.extra)))
        << c.ticks_since_respawn;
  }
}

TEST(BotThink, ABotThatStaysPutBacksOutTurning) {
  game::log::CaptureSink log;
  BotBrain b(42);
  BotContext ctx = live_context();
  ctx.position = {5.0f, 0.0f, 5.0f};
  ctx.wall_probes[12] = 1.0f;  // the left closer than the right: the turn goes right
  PlayerInput in;
  u64 ticks = 0;
  // The limit of 1000 ticks, over 5 s, turns a bot that is never found stuck into a failure and
  // not an endless loop.
  while (b.unstick_timer <= 0.0f && ticks < 1000) {
    in = b.think(ctx);
    ++ticks;
  }
  // A check every 1.5 s while wandering finds the bot where it was; the manoeuvre starts on the
  // same tick.
  ASSERT_LT(ticks, 1000u);
  EXPECT_EQ(b.current_action, BotAction::Wander);
  EXPECT_EQ(b.stuck_count, 1u);
  // One tick is already gone, as the timer is counted down on the tick that starts the manoeuvre.
  EXPECT_FLOAT_EQ(b.unstick_timer, 1.5f - kTickSeconds);
  EXPECT_GT(b.unstick_yaw_delta, 0.0f);
  EXPECT_TRUE(log.contains("[BOT] Stuck! dist=0.00 count=1 turn="));
  in = b.think(ctx);
  EXPECT_TRUE(in.backward);
  // It strafes to exactly one side while backing out.
  EXPECT_NE(in.left, in.right);
  // A unit of mouse movement turns the view by 0.002 rad. The turn is divided by that and then
  // held to the largest delta allowed in one tick.
  EXPECT_FLOAT_EQ(in.mouse_delta.x, std::min(b.unstick_yaw_delta / 0.002f, kMaxMouseDelta));
}

// Where the bot stood before the buy phase says nothing about the live round: its first check
// measures from where the bot stood once it could move. Each case ends with the bot walking at
// 3 m/s from its spawn through the origin, where it was sampled last (or never: a fresh brain's
// samples are zero).
TEST(BotThink, NoStuckFromBeforeTheBuyPhase) {
  struct Case {
    const char* name;
    int earlier_ticks;  // of a life standing at the origin, short of a check
  };
  // 100 ticks are about half a second, too short for a 1.5 s check, so the earlier life leaves its
  // samples behind without having been checked.
  const Case cases[] = {{"a fresh brain, never sampled", 0}, {"a round before this one", 100}};
  // Chosen so that the walk crosses the origin just when the first check falls due: 4.5 m at 3 m/s
  // takes 1.5 s. A sample left over at the origin would then give a distance near zero and a false
  // report.
  const Vec3 spawn(-4.5f, 0.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BotBrain b(42);
    BotContext ctx = live_context();
    for (int i = 0; i < c.earlier_ticks; ++i) (void)b.think(ctx);
    b.reset_for_new_life();  // as the client's round start does
    ctx.position = spawn;
    ctx.round_live = false;
    ctx.buy_allowed = true;
    // Fifteen seconds hold ten check intervals, so timers running through the freeze would have
    // expired many times.
    for (int i = 0; i < 15 * 192; ++i) EXPECT_EQ(b.think(ctx), PlayerInput{}) << "standing through it";
    ctx.round_live = true;
    ctx.buy_allowed = false;
    // Made after the freeze, so it records the live round alone.
    game::log::CaptureSink log;
    // Two seconds take in the first check at 1.5 s and end before a second one.
    for (int i = 0; i < 2 * 192; ++i) {
      (void)b.think(ctx);
      ASSERT_EQ(b.current_action, BotAction::Wander) << "a wandering bot is checked";
      // `think` only returns input and moves nothing, so the test moves the bot by one tick's
      // share of 3 m/s.
      ctx.position.x += 3.0f / 192.0f;
    }
    EXPECT_FALSE(log.contains("[BOT] Stuck!"));
    EXPECT_EQ(b.stuck_count, 0u);
  }
}

// The freeze does not count, but being stuck once the round is live does.
TEST(BotThink, ABotThatStandsStillAfterTheBuyPhaseIsStuckOneAndAHalfSecondsIn) {
  BotBrain b(42);
  BotContext ctx = live_context();
  // Away from the origin on purpose. Measured against the zero sample that the reset leaves, the
  // first check would see about 7 m of movement, and the report would slip to the second check,
  // past the upper bound below.
  ctx.position = {5.0f, 0.0f, 5.0f};
  b.reset_for_new_life();
  ctx.round_live = false;
  ctx.buy_allowed = true;
  game::log::CaptureSink log;
  for (int i = 0; i < 15 * 192; ++i) (void)b.think(ctx);
  // Standing still for 15 s is no reason for a report while movement is not allowed.
  EXPECT_FALSE(log.contains("[BOT] Stuck!"));
  ctx.round_live = true;
  ctx.buy_allowed = false;
  int live = 0;
  while (!log.contains("[BOT] Stuck!") && live < 1000) {
    (void)b.think(ctx);
    ++live;
  }
  // 1.5 s are 288 ticks. The two extra ticks allow for rounding, since the timer is a float
  // counted down in steps of 1/192 s.
  EXPECT_GE(live, 288);
  EXPECT_LE(live, 290);
}

TEST(BotThink, LosingSightMidBurstHesitatesAndADownedTargetIsWatched) {
  game::log::CaptureSink log;
  BotBrain b(42);
  BotContext ctx = live_context();
  add_enemy(ctx, 2, {0.0f, 0.0f, 10.0f});
  ctx.target_visible = true;
  (void)b.think(ctx);
  ASSERT_EQ(b.target_id, PlayerId(2));
  (void)b.think(ctx);  // in sight: remembered where it stands
  ASSERT_TRUE(b.last_known_target_pos);
  // Set by hand to stand for a burst in progress, because the hesitation depends on having fired
  // on the tick before.
  b.was_firing_last_tick = true;
  // Visibility reaches the brain in two places, the target's own flag and the table by player.
  // They are changed together here and below so that the context does not contradict itself.
  ctx.target_visible = false;
  ctx.los_by_player[PlayerId(2)] = false;
  (void)b.think(ctx);
  EXPECT_TRUE(log.contains("[BOT] Hesitation — target dropped LOS mid-fire"));
  EXPECT_GT(b.hesitation_timer_sec, 0.0f);
  // Back in sight, then down.
  ctx.target_visible = true;
  // Sight has to return first, so that the death that follows is one the bot sees happen.
  ctx.los_by_player[PlayerId(2)] = true;
  (void)b.think(ctx);
  ctx.remote_players[PlayerId(2)].is_alive = false;
  (void)b.think(ctx);
  EXPECT_GT(b.kill_confirm_timer_sec, 0.0f);
  // The bot goes on watching the place where it last knew the target to be.
  EXPECT_EQ(b.kill_confirm_pos, b.last_known_target_pos);
  EXPECT_TRUE(log.contains("[BOT] Kill confirm — lingering "));
  EXPECT_TRUE(log.contains("s on downed target #2"));
  // Remembering the death is what lets a later tick recognise a respawn, and leaving the seen
  // enemies makes the player count as newly noticed then.
  EXPECT_TRUE(b.was_dead_last_tick.contains(PlayerId(2)));
  EXPECT_FALSE(b.seen_enemies.contains(PlayerId(2)));
}

TEST(BotThink, AStatusLineEverySecondInWhichSomethingChanged) {
  game::log::CaptureSink log;
  BotBrain b(42);
  BotContext ctx = live_context();
  ctx.position = {1.0f, 0.0f, 2.5f};
  // The score report begins with the same words and has no team, so the team is what tells the two
  // kinds of line apart.
  const auto status_lines = [&] {
    std::vector<std::string> out;
    for (const std::string& line : log.messages(game::log::Level::Info, "client::bot_brain::strategy"))
      if (line.starts_with("[BOT] tick=") && line.find(" team=") != std::string::npos) out.push_back(line);
    return out;
  };
  // Six seconds in one place: the bot settles into holding an angle, and the seconds after that
  // repeat nothing.
  for (int i = 0; i < 5 * 192 + 1; ++i) (void)b.think(ctx);
  const std::vector<std::string> still = status_lines();
  // 961 ticks reach from 0 to 960 and contain six whole seconds' marks, so fewer than six lines
  // prove that at least one was held back.
  EXPECT_LT(still.size(), 6u);
  // The tick differs in every line and would hide a repetition, so the comparison starts behind
  // it.
  const auto after_tick = [](const std::string& line) { return line.substr(line.find(" team=")); };
  for (usize i = 1; i < still.size(); ++i) EXPECT_NE(after_tick(still[i]), after_tick(still[i - 1])) << still[i];
  EXPECT_TRUE(log.contains("[BOT] tick=0 team=Red pos=(1.0,0.0,2.5) target=None state=Wander stuck=0"));
  // The scores' report, on a tick that scores: the distance without a target is the largest float.
  EXPECT_TRUE(
      log.contains("[BOT] tick=0 hp=100 ammo=12 target=None dist=340282346638528859811704183484516925440.0 "
                   "los=false scores=["));
}

TEST(BotThink, InAHostsBotTheStatusAndScoreLinesComeOncePerItsLongerWindow) {
  game::log::CaptureSink log;
  // The window is a setting of the whole process. It is long only while the brain is made and put
  // back at once, so the test also shows that a brain keeps the window it was created with, and
  // other tests are not affected.
  const auto before = game::log::process_gate_window();
  game::log::set_process_gate_window(std::chrono::seconds(10));
  BotBrain b(42);
  game::log::set_process_gate_window(before);
  BotContext ctx = live_context();
  // Walking, so that every second's status differs from the one before.
  for (int i = 0; i < 25 * 192 + 1; ++i) {
    // 0.01 m a tick is 1.92 m a second, enough to change the printed position from one second to
    // the next.
    ctx.position = {1.0f + 0.01f * static_cast<f32>(i), 0.0f, 2.5f};
    (void)b.think(ctx);
  }
  // Sorted into two lists because the two kinds of line are held back separately, and their ticks
  // need not coincide.
  std::vector<std::string> status, scores;
  for (const std::string& line : log.messages(game::log::Level::Info, "client::bot_brain::strategy")) {
    if (!line.starts_with("[BOT] tick=")) continue;
    (line.find(" team=") != std::string::npos ? status : scores).push_back(line);
  }
  // The prefix `[BOT] tick=` is 11 characters long, and the number ends at the space that follows
  // it.
  const auto tick_of = [](const std::string& line) { return std::stoi(line.substr(11)); };
  // Ten seconds are 1920 ticks. The run ends at tick 4800, so a fourth line, due at 5760, is out
  // of reach.
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(tick_of(status[0]), 0);
  EXPECT_EQ(tick_of(status[1]), 1920);
  EXPECT_EQ(tick_of(status[2]), 3840);
  // Nine seconds' marks, from 192 to 1728, lie between the first line and the second.
  EXPECT_TRUE(status[1].ends_with(" (9 more held back)")) << status[1];
  // Scores are reported on ticks that score, which need not fall on whole windows. The test
  // therefore fixes no exact ticks, only the spacing of at least one window, and 25 s have room
  // for three lines at most.
  ASSERT_GE(scores.size(), 2u);
  ASSERT_LE(scores.size(), 3u);
  for (usize i = 1; i < scores.size(); ++i) {
    EXPECT_GE(tick_of(scores[i]) - tick_of(scores[i - 1]), 1920) << scores[i];
    EXPECT_TRUE(scores[i].find(" more held back)") != std::string::npos) << scores[i];
  }
}

}  // namespace varlen::client::bot::bot_brain_test
