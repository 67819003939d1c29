/*
 * Checks backfill_row, which estimates newer columns from older ones, against rows worked out by
 * hand, and round_to_u32 at its limits.
 */
#include "backfill.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varlen::stats {
namespace {

TEST(Backfill, DerivesNewColumnsFromOldOnes) {
  struct Case {
    const char* what;
    u32 rounds_played;
    f64 preaim_deg_sum;
    u32 preaim_samples;
    u32 kills;
    u32 clutch_attempts;
    u32 clutch_wins;
    u32 crosshair_samples;
    f64 crosshair_deg_sum;
    u32 wallbang_kills;
    std::array<u32, 5> att;
    std::array<u32, 5> won;
  };
  // Crosshair samples are 50 per round, counting no rounds as one. Their sum is samples times the
  // estimated error: 500 x 1.5 = 750 at the floor, 100 x 12 = 1200 at the cap, and 3.6 per sample
  // when there is no pre-aim data. For wallbangs, 13 kills give 1 and 12 give none. In the last
  // row the win cut off by the cap is not moved elsewhere, so 4 wins become 3.
  const Case cases[] = {
      {"no rounds, no samples", 0, 0.0, 0, 26, 10, 3, 50, 180.0, 1, {4, 3, 2, 1, 0}, {2, 1, 0, 0, 0}},
      // 0.6 x 1.0 is below the floor of 1.5; 0.6 x 30 above the cap of 12.
      {"error floored", 10, 10.0, 10, 0, 0, 0, 500, 750.0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"error capped", 2, 300.0, 10, 13, 1, 1, 100, 1200.0, 1, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
      // 4 wins split 3, 1, 0, 0, 0 before the cap: the 1v1 share is capped by its 2 attempts.
      {"wins capped by attempts", 1, 20.0, 10, 12, 4, 4, 50, 75.0, 0, {2, 1, 1, 0, 0}, {2, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    BackfillInput in;
    in.rounds_played = c.rounds_played;
    in.preaim_deg_sum = c.preaim_deg_sum;
    in.preaim_samples = c.preaim_samples;
    in.kills = c.kills;
    in.clutch_attempts = c.clutch_attempts;
    in.clutch_wins = c.clutch_wins;
    in.weapon_stats = "";
    const BackfillOutput out = backfill_row(in);
    EXPECT_EQ(out.crosshair_samples, c.crosshair_samples) << c.what;
    EXPECT_DOUBLE_EQ(out.crosshair_deg_sum, c.crosshair_deg_sum) << c.what;
    EXPECT_EQ(out.wallbang_kills, c.wallbang_kills) << c.what;
    EXPECT_EQ(out.clutch_att, c.att) << c.what;
    EXPECT_EQ(out.clutch_won, c.won) << c.what;
    EXPECT_EQ(out.weapon_stats, "") << c.what;
  }
}

TEST(Backfill, RoundsHalvesAwayFromZeroAndClampsToU32) {
  EXPECT_EQ(round_to_u32(2.5), 3u);
  EXPECT_EQ(round_to_u32(2.4999), 2u);
  EXPECT_EQ(round_to_u32(-3.5), 0u);
  // Converting NaN or 1e12 directly to u32 is undefined behaviour in C++, so both need a defined
  // result of their own.
  EXPECT_EQ(round_to_u32(std::numeric_limits<f64>::quiet_NaN()), 0u);
  EXPECT_EQ(round_to_u32(1e12), 4294967295u);
}

}  // namespace
}  // namespace varlen::stats
