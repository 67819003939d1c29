/*
 * Reads one row per map name from the vote options and joins to it the picks of that map from the
 * ballots.
 */
#include "map_vote_stats.hpp"

namespace varlen::stats {

Fallible<std::vector<MapVoteStats>> query_map_vote_stats(StatsDb& db) {
  // Starting from the options keeps a map nobody picked in the result, with 0 picks. DISTINCT
  // counts a vote once per map.
  auto statement = db.query(
      "SELECT o.map_name, COUNT(DISTINCT o.vote_id),"
      " (SELECT COUNT(*) FROM map_vote_casts c WHERE c.picked = o.map_name)"
      " FROM map_vote_options o GROUP BY o.map_name",
      "stats: map_vote_stats prepare failed");
  if (!statement) return std::unexpected(std::move(statement.error()));
  std::vector<MapVoteStats> result;
  while (true) {
    auto row = StatsDb::next_row(*statement, "stats: map_vote_stats row failed");
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    result.push_back(MapVoteStats{(*statement)->column_text(0), (*statement)->column_u32(1), (*statement)->column_u32(2)});
  }
  return result;
}

}  // namespace varlen::stats
