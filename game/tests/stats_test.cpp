/*
 * Pins skill_rating to written-out formulas, one for casual play (flag true) and one for the other
 * mode. Counters are divided by rounds played, so the expected terms below are per-round rates.
 */
#include "game/stats.hpp"

#include <gtest/gtest.h>

namespace varlen::game::stats_test {

TEST(SkillRating, Cases) {
  // With zero rounds the rating is exactly 0, without even the constant 0.16 that a player with
  // idle rounds gets.
  PlayerMatchStats none;
  EXPECT_EQ(skill_rating(none, true), 0.0f);
  EXPECT_EQ(skill_rating(none, false), 0.0f);
  PlayerMatchStats quiet;
  quiet.rounds_played = 10;
  EXPECT_FLOAT_EQ(skill_rating(quiet, true), 0.16f);
  EXPECT_FLOAT_EQ(skill_rating(quiet, false), 0.16f);
  PlayerMatchStats bomb = quiet;
  bomb.plants = 5;
  bomb.defuses = 2;
  EXPECT_FLOAT_EQ(skill_rating(bomb, true), 0.16f);  // casual ignores the bomb
  // 5 plants and 2 defuses in 10 rounds: 0.16 + 0.225 + 0.14 = 0.525.
  EXPECT_FLOAT_EQ(skill_rating(bomb, false), 0.16f + 0.45f * 0.5f + 0.7f * 0.2f);
  PlayerMatchStats busy;
  busy.rounds_played = 20;
  busy.deaths = 10;
  busy.weighted_kills = 15.0f;
  busy.multi_2k = 2;
  busy.multi_3k = 1;
  busy.opening_kills = 4;
  busy.kast_rounds = 14;
  busy.damage_dealt = 1800.0f;
  busy.flash_assists = 2;
  busy.trade_kills = 3;
  // One triple kill, two doubles at half weight and four opening kills at half weight: 4 / 20 =
  // 0.2.
  const f32 impact = (1.0f + 0.5f * 2 + 0.5f * 4) / 20.0f;
  EXPECT_FLOAT_EQ(skill_rating(busy, true), -0.35f * 0.5f + 0.45f * 0.75f + 0.15f * impact + 0.005f * 70.0f +
                                                0.004f * 90.0f + 0.2f * 0.1f + 0.1f * 0.15f + 0.16f);
  EXPECT_FLOAT_EQ(skill_rating(busy, false), -0.53f * 0.5f + 0.35f * 0.75f + 0.24f * impact +
                                                 0.0073f * 70.0f + 0.0032f * 90.0f + 0.3f * 0.1f +
                                                 0.15f * 0.15f + 0.16f);
}

}  // namespace varlen::game::stats_test
