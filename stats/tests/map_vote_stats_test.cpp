/*
 * Votes are run through the started, cast and finalized events, and the per-map counts are then
 * read back and compared.
 */
#include "map_vote_stats.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "stats_test_support.hpp"
#include "users_sessions.hpp"

namespace varlen::stats {
namespace {

using testing::StoreFixture;

struct MapVoteStatsTest : StoreFixture {
  StatsDb db = open_db();

  std::vector<MapVoteStats> stats() {
    auto result = query_map_vote_stats(db);
    EXPECT_TRUE(result) << result.error();
    std::vector<MapVoteStats> rows = result.value_or(std::vector<MapVoteStats>{});
    // Sorting by name keeps the comparisons independent of the order in which the query returns
    // its rows.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.map_name < b.map_name; });
    return rows;
  }
  // Returns void because gtest's ASSERT macros need it; a failed one leaves this helper but not
  // the calling test.
  void vote(std::vector<std::string> options, std::vector<std::pair<std::string, std::string>> picks) {
    ASSERT_TRUE(vote_started(db, {std::move(options)}));
    for (auto& [client, map] : picks) ASSERT_TRUE(vote_cast(db, {client, map, true}));
    ASSERT_TRUE(vote_finalized(db, {"dust", static_cast<u32>(picks.size())}));
  }
};

TEST_F(MapVoteStatsTest, NoVoteNoRows) { EXPECT_TRUE(stats().empty()); }

TEST_F(MapVoteStatsTest, CountsVotesThatOfferedAMapAndEveryPickOfIt) {
  vote({"dust", "nuke"}, {{"c1", "dust"}, {"c2", "dust"}, {"c1", "nuke"}});
  vote({"dust", "inferno"}, {});
  vote({"dust", "nuke"}, {{"c3", "nuke"}, {"c3", "train"}});  // train was never offered
  // The numbers are votes offering the map, then picks: dust was offered three times and picked
  // twice. c1's picks of dust and nuke both count.
  EXPECT_EQ(stats(), (std::vector<MapVoteStats>{{"dust", 3, 2}, {"inferno", 1, 0}, {"nuke", 2, 2}}));
}

}  // namespace
}  // namespace varlen::stats
