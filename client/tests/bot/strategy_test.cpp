// What the bot decides: the utility scores, the stickiness of the current action, the occasional
// second-best pick, and when an action in progress is reconsidered.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bot/support/contexts.hpp"
#include "client/bot/bot_brain.hpp"
#include "game/log.hpp"

namespace varlen::client::bot::strategy_test {

using testing::add_enemy;
using testing::add_player;
using testing::live_context;
using testing::player_at;

f32 score_of(const BotBrain& b, const BotContext& ctx, BotAction action) {
  for (const ScoredAction& s : b.score_actions(ctx))
    if (s.action == action) return s.score;
  ADD_FAILURE() << "not scored: " << bot_action_name(action);
  return -1.0f;
}

// A brain whose target (id 2) stands `distance` ahead, its aim point at the bot's height.
BotContext with_target(BotBrain& b, f32 distance, bool visible) {
  BotContext ctx = live_context();
  add_enemy(ctx, 2, {0.0f, -b.aim_height_offset, distance}, visible);
  b.target_id = PlayerId(2);
  ctx.target_visible = visible;
  return ctx;
}

TEST(BotScores, AHazardOverridesEverything) {
  BotBrain b(42);
  BotContext ctx = with_target(b, 5.0f, true);
  ctx.hazard_flee = true;
  EXPECT_EQ(b.evaluate_actions(ctx), BotAction::FleeHazard);
}

TEST(BotScores, WithoutATargetNothingIsFoughtOrThrown) {
  BotBrain b(42);
  BotContext ctx = live_context();
  ctx.has_flashbang = ctx.has_he = ctx.has_molotov = ctx.has_smoke = true;
  for (const BotAction a : {BotAction::Engage, BotAction::Chase, BotAction::ThrowFlash, BotAction::ThrowHE,
                            BotAction::ThrowMolotov, BotAction::ThrowSmoke})
    EXPECT_EQ(score_of(b, ctx, a), 0.0f) << bot_action_name(a);
}

TEST(BotScores, EngageAndChaseByRange) {
  struct Case {
    f32 distance;
    f32 engage, chase;
  };
  // A rifle: effective range 30 m, longest 50 m; close-quarters adds up to 2.
  const Case cases[] = {{1.0f, 2.9f, 0.0f}, {50.0f, 0.5f, 0.45f}, {80.0f, 0.5f, 0.45f}};
  for (const Case& c : cases) {
    BotBrain b(42);
    BotContext ctx = with_target(b, c.distance, true);
    ctx.gun_type = 5;
    EXPECT_FLOAT_EQ(score_of(b, ctx, BotAction::Engage), c.engage) << c.distance;
    EXPECT_FLOAT_EQ(score_of(b, ctx, BotAction::Chase), c.chase) << c.distance;
  }
  // Nothing to shoot with: an empty gun and no primary.
  BotBrain b(42);
  BotContext ctx = with_target(b, 5.0f, true);
  ctx.mag_ammo = 0;
  EXPECT_EQ(score_of(b, ctx, BotAction::Engage), 0.0f);
}

TEST(BotScores, ReloadWhenTheGunInHandIsEmpty) {
  struct Case {
    std::string_view what;
    u8 slot;
    bool reloading;
    f32 score;
  };
  const Case cases[] = {{"primary", kSlotPrimary, false, 1.3f},
                        {"pistol", kSlotPistol, false, 1.3f},
                        {"already reloading", kSlotPrimary, true, 0.0f},
                        {"a knife in hand", kSlotKnife, false, 0.0f}};
  for (const Case& c : cases) {
    BotBrain b(42);
    BotContext ctx = live_context();
    ctx.slot_key = c.slot;
    ctx.mag_ammo = 0;
    ctx.reserve_ammo = 30;
    ctx.is_reloading = c.reloading;
    EXPECT_FLOAT_EQ(score_of(b, ctx, BotAction::Reload), c.score) << c.what;
  }
}

TEST(BotScores, GrenadesWaitBetweenThrows) {
  struct Case {
    std::optional<u64> seconds_since_last;
    f32 bonus;
    bool allowed;
  };
  const Case cases[] = {{std::nullopt, 0.1f, true}, {20, 0.0f, false}, {45, 0.0f, true}, {60, 0.1f, true}};
  for (const Case& c : cases) {
    BotBrain b(42);
    b.tick = 20'000;
    if (c.seconds_since_last) b.last_grenade_tick = b.tick - *c.seconds_since_last * 192;
    b.target_stationary_timer = 6.0f;
    // A visible target 10 m off among three enemies, the bot hurt: HE, molotov and smoke score.
    BotContext ctx = with_target(b, 10.0f, true);
    add_enemy(ctx, 3, {5.0f, 0.0f, 10.0f}, false);
    add_enemy(ctx, 4, {-5.0f, 0.0f, 10.0f}, false);
    ctx.health = 20.0f;
    ctx.has_he = ctx.has_molotov = ctx.has_smoke = true;
    const f32 he = c.allowed ? 0.75f + c.bonus : 0.0f;
    const f32 molotov = c.allowed ? 0.725f + c.bonus : 0.0f;
    EXPECT_FLOAT_EQ(score_of(b, ctx, BotAction::ThrowHE), he) << c.seconds_since_last.value_or(0);
    EXPECT_FLOAT_EQ(score_of(b, ctx, BotAction::ThrowMolotov), molotov) << c.seconds_since_last.value_or(0);
    EXPECT_EQ(score_of(b, ctx, BotAction::ThrowSmoke) > 0.0f, c.allowed);
    // A wall 2 m ahead blocks them all.
    ctx.wall_probes[0] = 2.0f;
    for (const BotAction a : {BotAction::ThrowHE, BotAction::ThrowMolotov, BotAction::ThrowSmoke})
      EXPECT_EQ(score_of(b, ctx, a), 0.0f) << bot_action_name(a);
  }
  // A flash goes round a corner toward a target just lost.
  BotBrain b(42);
  BotContext ctx = with_target(b, 12.0f, false);
  ctx.has_flashbang = true;
  b.last_known_target_pos = Vec3(0.0f, 1.25f, 12.0f);
  b.los_lost_timer = 1.0f;
  EXPECT_FLOAT_EQ(score_of(b, ctx, BotAction::ThrowFlash), 0.55f + 0.1f * b.aggression + 0.1f);
}

TEST(BotScores, TheCurrentActionGetsABonusAboveAFloor) {
  // Wander with a target scores exactly 0.05: no bonus.
  BotBrain b(42);
  BotContext ctx = with_target(b, 20.0f, true);
  b.current_action = BotAction::Wander;
  EXPECT_EQ(score_of(b, ctx, BotAction::Wander), 0.05f);
  // Retreat at no health scores 0.8 × (1 − 0.4 × aggression): this aggression makes it 0.06.
  BotBrain r(42);
  BotContext hurt = live_context();
  hurt.health = 0.0f;
  r.aggression = 2.3125f;
  ASSERT_NEAR(score_of(r, hurt, BotAction::Retreat), 0.06f, 1e-6f);
  r.current_action = BotAction::Retreat;
  EXPECT_NEAR(score_of(r, hurt, BotAction::Retreat), 0.21f, 1e-6f);
}

// A tick, a while into the life, whose draw for the second-best pick is below one in ten (or not).
u64 tick_with_suboptimal_draw(bool low) {
  for (u64 t = 1000;; ++t)
    if ((bot_rand(t + 99) < 0.1f) == low) return t;
}

TEST(BotScores, NowAndThenTheSecondBest) {
  struct Case {
    std::string_view what;
    f32 health;
    bool low_draw;
    BotAction chosen;
  };
  // Out of a live round, unhurt, no target: Wander 0.3 first and nothing else above 0.1; hurt,
  // Retreat comes second (about 0.15 for this seed) and is taken on a low draw.
  const Case cases[] = {{"second best 0: never", 100.0f, true, BotAction::Wander},
                        {"low draw", 45.0f, true, BotAction::Retreat},
                        {"high draw", 45.0f, false, BotAction::Wander}};
  for (const Case& c : cases) {
    BotBrain b(42);
    b.tick = tick_with_suboptimal_draw(c.low_draw);
    b.life_started_tick = 0;
    BotContext ctx = live_context();
    ctx.round_live = false;
    ctx.health = c.health;
    game::log::CaptureSink log;
    EXPECT_EQ(b.evaluate_actions(ctx), c.chosen) << c.what;
    EXPECT_EQ(log.contains("[BOT] Suboptimal pick: Retreat ("), c.chosen == BotAction::Retreat) << c.what;
  }
}

TEST(BotScores, AScoreThatComparesWithNothingStaysPut) {
  // Health that is not a number makes Retreat NaN: in the stable order nothing passes it, so
  // Wander (0.3, behind it) cannot climb over it, and the first of the zeros ahead of it wins.
  BotBrain b(42);
  b.tick = tick_with_suboptimal_draw(false);
  BotContext ctx = live_context();
  ctx.round_live = false;
  ctx.health = std::nanf("");
  ASSERT_TRUE(std::isnan(score_of(b, ctx, BotAction::Retreat)));
  EXPECT_EQ(b.evaluate_actions(ctx), BotAction::Engage);
}

TEST(BotScores, HoldingAnAngleNeedsMoreThanOneWall) {
  struct Case {
    std::string_view what;
    std::vector<usize> walls;  // probes with a wall within 5 m
    bool damped;
  };
  const Case cases[] = {{"open all round", {}, false},
                        {"walled all round", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, true},
                        {"one wall", {3, 4, 5}, true},
                        {"two walls apart", {3, 4, 5, 11, 12, 13}, false}};
  BotBrain b(42);
  BotContext open = live_context();
  open.round_live = false;  // just spawned: HoldAngle 0.45 × (1 − 0.3 × aggression)
  const f32 full = score_of(b, open, BotAction::HoldAngle);
  ASSERT_GT(full, 0.0f);
  for (const Case& c : cases) {
    BotContext ctx = open;
    for (const usize k : c.walls) ctx.wall_probes[k] = 3.0f;
    EXPECT_FLOAT_EQ(score_of(b, ctx, BotAction::HoldAngle), c.damped ? full * 0.35f : full) << c.what;
  }
}

TEST(BotScores, PlantingAndDefusingByTheRoundSituation) {
  struct Case {
    std::string_view what;
    i32 teammates, enemies;
    f32 plant;
  };
  const Case cases[] = {
      {"outnumbered 2 to 4", 2, 4, 2.2f}, {"even", 3, 3, 2.0f}, {"ahead 4 to 2", 4, 2, 1.8f}};
  for (const Case& c : cases) {
    BotBrain b(42);
    BotContext ctx = live_context();
    ctx.has_bomb = true;
    ctx.bomb_zone_points = {{20.0f, 0.0f, 0.0f}};
    ctx.alive_teammates = c.teammates;
    ctx.alive_enemies = c.enemies;
    EXPECT_FLOAT_EQ(score_of(b, ctx, BotAction::Plant), c.plant) << c.what;
  }
  struct DefuseCase {
    std::optional<Team> planted_by;
    f32 score;
  };
  for (const DefuseCase c :
       {DefuseCase{Team::Blue, 1.5f}, DefuseCase{Team::Red, 0.0f}, DefuseCase{std::nullopt, 0.0f}}) {
    BotBrain b(42);
    BotContext ctx = live_context();
    ctx.bomb_planted = true;
    ctx.bomb_timer = 35.0f;
    ctx.bomb_position = {10.0f, 0.0f, 0.0f};
    ctx.planted_by_team = c.planted_by;
    EXPECT_FLOAT_EQ(score_of(b, ctx, BotAction::Defuse), c.score);
  }
}

TEST(BotActionChoice, APlantInTheZoneIsSeenThrough) {
  BotBrain b(42);
  BotContext ctx = live_context();
  ctx.has_bomb = true;
  ctx.bomb_zone_points = {{0.0f, 0.0f, 0.0f}};
  ctx.in_bomb_zone = true;
  b.current_action = BotAction::Plant;
  b.action_commitment_timer = 0.0f;
  ctx.health = 1.0f;  // Retreat would score higher than before, but the plant is committed
  add_enemy(ctx, 2, {0.0f, 0.0f, 5.0f}, true);
  b.target_id = PlayerId(2);
  ctx.target_visible = true;
  b.choose_action(ctx);
  EXPECT_EQ(b.current_action, BotAction::Plant);
  // Losing the bomb is an objective change: now it is reconsidered.
  ctx.has_bomb = false;
  game::log::CaptureSink log;
  b.choose_action(ctx);
  EXPECT_NE(b.current_action, BotAction::Plant);
  EXPECT_TRUE(
      log.contains(std::string("[BOT] Action: Plant → ") + std::string(bot_action_name(b.current_action))));
}

TEST(BotActionChoice, CommitmentTimeByTheActionTaken) {
  struct Case {
    std::string_view what;
    std::function<void(BotContext&)> set;
    BotAction action;
    std::optional<f32> commitment;  // none: HoldAngle's drawn time
  };
  const Case cases[] = {
      {"plant",
       [](BotContext& c) {
         c.has_bomb = true;
         c.bomb_zone_points = {{30.0f, 0.0f, 0.0f}};
       },
       BotAction::Plant, 4.0f},
      {"defuse",
       [](BotContext& c) {
         c.bomb_planted = true;
         c.planted_by_team = Team::Blue;
         c.bomb_position = {30.0f, 0.0f, 0.0f};
       },
       BotAction::Defuse, 6.0f},
      {"pick up the bomb", [](BotContext& c) { c.bomb_dropped = true; }, BotAction::PickUpBomb, 3.0f},
      {"hold an angle", [](BotContext& c) { c.round_live = false; }, BotAction::HoldAngle, std::nullopt},
  };
  for (const Case& c : cases) {
    BotBrain b(42);
    b.tick = tick_with_suboptimal_draw(false);
    b.life_started_tick = b.tick;
    b.current_action = BotAction::Retreat;
    BotContext ctx = live_context();
    ctx.yaw = 0.7f;
    c.set(ctx);
    b.choose_action(ctx);
    ASSERT_EQ(b.current_action, c.action) << c.what;
    if (c.commitment) {
      EXPECT_FLOAT_EQ(b.action_commitment_timer, *c.commitment) << c.what;
    } else {
      const f32 r = bot_rand(b.personality_seed + b.tick + 88);
      EXPECT_FLOAT_EQ(b.action_commitment_timer, 1.2f + 3.3f * r * r);
      // Open all round, facing its only reference: the anchor is the probe along the facing.
      ASSERT_TRUE(b.hold_anchor_yaw);
      EXPECT_NEAR(*b.hold_anchor_yaw, 0.7f, 1e-5f);
    }
  }
}

// ---- Pinned scores ------------------------------------------------------------------------------
// The scores decide every bot's play, and the determinism and closed-loop runs only see them
// through whole matches: these pin them to the bit, a few situations by value and a wide sweep by
// a digest, so that a rewrite of the scoring that changes any score, however slightly, shows here.

// A brain and a context drawn from `key` over ranges that cross every threshold of the scores.
struct Situation {
  BotBrain brain;
  BotContext ctx;
};
Situation drawn_situation(u64 key) {
  u64 n = 0;
  const auto draw = [&] { return bot_rand(key * 1009 + 7 * n++); };
  const auto chance = [&](f32 p) { return draw() < p; };
  const auto below = [&](u64 limit) { return static_cast<u64>(draw() * static_cast<f32>(limit)); };
  const auto near = [&](f32 radius) {
    return Vec3((draw() * 2.0f - 1.0f) * radius, 0.0f, (draw() * 2.0f - 1.0f) * radius);
  };
  Situation s{BotBrain(key % 5), live_context()};
  BotBrain& b = s.brain;
  BotContext& ctx = s.ctx;
  b.tick = 3000 + below(30'000);
  b.aggression = draw();
  b.life_started_tick = b.tick - below(700);
  b.current_action = static_cast<BotAction>(below(14));
  b.los_lost_timer = draw() * 3.0f;
  b.target_stationary_timer = draw() * 10.0f;
  b.wander_saturation_sec = draw() * 12.0f;
  if (chance(0.6f)) b.last_grenade_tick = b.tick - below(15'000);
  if (chance(0.5f)) b.last_known_target_pos = near(20.0f);
  if (chance(0.3f))
    b.sightings.insert_or_assign(PlayerId(9),
                                 Sighting{near(10.0f), b.tick, static_cast<SightingSource>(below(3))});
  if (chance(0.3f)) b.damage_sources.push_back({near(40.0f), b.tick - below(600)});

  ctx.yaw = draw() * 6.0f - 3.0f;
  ctx.health = chance(0.2f) ? 100.0f : draw() * 100.0f;
  ctx.round_live = chance(0.8f);
  ctx.phase_timer = draw() * 120.0f;
  ctx.overtime = chance(0.2f);
  ctx.alive_teammates = static_cast<i32>(1 + below(5));
  ctx.alive_enemies = static_cast<i32>(below(6));
  ctx.slot_key = static_cast<u8>(1 + below(3));
  ctx.gun_type = chance(0.15f) ? kNoGun : static_cast<u8>(1 + below(6));
  ctx.magazine_size = chance(0.1f) ? 0 : 30;
  ctx.mag_ammo = static_cast<u32>(below(31));
  ctx.reserve_ammo = chance(0.8f) ? 60 : 0;
  ctx.is_reloading = chance(0.15f);
  ctx.has_primary = chance(0.5f);
  ctx.has_flashbang = chance(0.5f);
  ctx.has_he = chance(0.5f);
  ctx.has_molotov = chance(0.5f);
  ctx.has_smoke = chance(0.5f);
  for (auto& probe : ctx.wall_probes)
    if (chance(0.3f)) probe = draw() * 8.0f;
  if (chance(0.75f)) {
    const Vec3 at = Vec3(0.0f, -b.aim_height_offset, 0.0f) + near(1.0f) * (draw() * 50.0f);
    const bool visible = chance(0.5f);
    add_enemy(ctx, 2, at, visible);
    b.target_id = PlayerId(2);
    ctx.target_visible = visible;
  }
  for (u64 k = 0, others = below(4); k < others; ++k)
    add_enemy(ctx, static_cast<u32>(3 + k), near(30.0f), false);
  if (chance(0.3f)) add_player(ctx, player_at(8, Team::Red, near(10.0f)), true);
  if (chance(0.2f)) add_player(ctx, player_at(7, Team::Blue, near(10.0f), 0.0f, false), false);
  ctx.has_bomb = chance(0.2f);
  ctx.bomb_planted = chance(0.3f);
  ctx.bomb_dropped = chance(0.2f);
  ctx.bomb_timer = draw() * 40.0f;
  ctx.bomb_position = near(18.0f);
  ctx.on_bomb_team = chance(0.5f);
  ctx.in_bomb_zone = chance(0.3f);
  if (chance(0.7f)) ctx.bomb_zone_points = {near(30.0f)};
  if (const u64 planter = below(3); planter > 0) ctx.planted_by_team = planter == 1 ? Team::Red : Team::Blue;
  if (chance(0.5f)) ctx.goal_position = near(14.0f);
  return s;
}

// The scores in their fixed order, as bits.
std::array<u32, kScoredActionCount> score_bits(const BotBrain& b, const BotContext& ctx) {
  std::array<u32, kScoredActionCount> bits{};
  const ActionScores list = b.score_actions(ctx);
  for (usize i = 0; i < list.size(); ++i) bits[i] = std::bit_cast<u32>(list[i].score);
  return bits;
}

TEST(BotScores, PinnedForFixedSituations) {
  struct Case {
    u64 key;
    std::array<f32, kScoredActionCount> scores;  // in the fixed order
  };
  // Between them every action scores above zero somewhere.
  const Case cases[] = {
      {0,
       {0x0p+0f, 0x1.333334p-1f, 0x1.6d3568p-1f, 0x1.a44facp-4f, 0x0p+0f, 0x0p+0f, 0x1.4502c2p-1f,
        0x1.4cccccp+0f, 0x1.c8406ep-2f, 0x1.99999ap-5f, 0x0p+0f, 0x0p+0f, 0x0p+0f}},
      {44,
       {0x0p+0f, 0x1.333334p-2f, 0x0p+0f, 0x0p+0f, 0x0p+0f, 0x0p+0f, 0x1.ae0b54p-1f, 0x1.e2b01ap-2f,
        0x1.3fb1a8p-3f, 0x1.99999ap-5f, 0x1.544c2ap+1f, 0x0p+0f, 0x0p+0f}},
      {94,
       {0x1p-1f, 0x1.ccccccp-2f, 0x0p+0f, 0x0p+0f, 0x0p+0f, 0x0p+0f, 0x1.86bf68p-1f, 0x1.146454p-1f,
        0x1.99999ap-2f, 0x1.99999ap-5f, 0x0p+0f, 0x0p+0f, 0x0p+0f}},
      {124,
       {0x0p+0f, 0x1.333334p-1f, 0x1.6b9534p-1f, 0x1.0c1458p-1f, 0x0p+0f, 0x0p+0f, 0x0p+0f, 0x1.8e3022p-1f,
        0x1.09a4a8p-1f, 0x1.99999ap-5f, 0x0p+0f, 0x0p+0f, 0x1.333334p+1f}},
      {142,
       {0x1p-1f, 0x1.ccccccp-2f, 0x0p+0f, 0x0p+0f, 0x0p+0f, 0x1.4ccccep-1f, 0x1.16662p-1f, 0x1.49f8fep-1f,
        0x0p+0f, 0x1.99999ap-5f, 0x0p+0f, 0x0p+0f, 0x0p+0f}},
      {168,
       {0x1.281346p+0f, 0x0p+0f, 0x0p+0f, 0x0p+0f, 0x1.40f506p-1f, 0x1.91f12cp-3f, 0x1.85a4ecp-3f,
        0x1.cd0b1p-2f, 0x0p+0f, 0x1.99999ap-5f, 0x0p+0f, 0x0p+0f, 0x1.333334p+1f}},
      {617,
       {0x0p+0f, 0x1.333334p-1f, 0x0p+0f, 0x0p+0f, 0x1.20a2ap-1f, 0x0p+0f, 0x1.1bc7b2p-4f, 0x0p+0f,
        0x1.9a369ap-2f, 0x1.99999ap-5f, 0x0p+0f, 0x1.8p+0f, 0x0p+0f}},
  };
  for (const Case& c : cases) {
    const Situation s = drawn_situation(c.key);
    const ActionScores list = s.brain.score_actions(s.ctx);
    for (usize i = 0; i < list.size(); ++i)
      EXPECT_EQ(std::bit_cast<u32>(list[i].score), std::bit_cast<u32>(c.scores[i]))
          << "situation " << c.key << ", " << bot_action_name(list[i].action) << ": " << list[i].score
          << " for " << c.scores[i];
  }
}

TEST(BotScores, PinnedOverASweepOfSituations) {
  constexpr u64 kSituations = 20'000;
  u64 digest = 0xcbf29ce484222325;  // FNV-1a over every score's bits
  std::array<u64, kScoredActionCount> positive{};
  for (u64 key = 0; key < kSituations; ++key) {
    const Situation s = drawn_situation(key);
    const auto bits = score_bits(s.brain, s.ctx);
    for (usize i = 0; i < bits.size(); ++i) {
      for (int byte = 0; byte < 4; ++byte)
        digest = (digest ^ ((bits[i] >> (8 * byte)) & 0xff)) * 0x100000001b3;
      positive[i] += std::bit_cast<f32>(bits[i]) > 0.0f;
    }
  }
  // The sweep reaches every score: each is above zero in a good share of it.
  const ActionScores order = BotBrain(0).score_actions(live_context());
  for (usize i = 0; i < positive.size(); ++i)
    EXPECT_GE(positive[i], kSituations / 50) << bot_action_name(order[i].action);
  EXPECT_EQ(digest, u64{0xb9698937e605f281}) << std::hex << digest;
}

}  // namespace varlen::client::bot::strategy_test
