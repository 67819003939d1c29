/*
 * Works out a player's rating and place in one mode by two routes: a lookup in the store's rating
 * index, and two SQL statements over the match lines. Each route reads the clock once and measures
 * idle time against that one moment. In the SQL route the requester's decay is computed in C++ and
 * that of the ranked players inside the ranking statement, so the formula lives in two places that
 * must change together.
 */
#include "ranks.hpp"

#include <algorithm>

namespace varlen::stats {

// An average of 12 after 32 idle days loses 2 days times 5 and becomes 2; after 33 days it would
// be -3 and the floor holds it at 0.
f64 decayed_rating(f64 average, i64 last, i64 now) {
  // Within the grace period the difference is negative; clamping it to 0 keeps a recent match from
  // raising the rating.
  const i64 idle = std::max<i64>(now - last - kRankDecayGraceSecs, 0);
  return std::max(kRankFloor, average - (static_cast<f64>(idle) / 86400.0) * kRankDecayPerDay);
}

Fallible<RankSummary> query_rank(StatsDb& db, std::string_view client_id, std::string_view mode, bool is_bot) {
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  auto index = db.ranks();
  if (!index) return std::unexpected(std::move(index.error()));
  auto user = db.find_user(client_id);
  if (!user) return std::unexpected(std::move(user.error()));
  return (*index)->rank(*user, mode, is_bot, *now);
}

Fallible<RankSummary> query_rank_sql(StatsDb& db, std::string_view client_id, std::string_view mode, bool is_bot) {
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));

  constexpr std::string_view kOwnContext = "stats: rating query failed";
  // An aggregate without GROUP BY yields one row even for a player with no rated match: average
  // 1.0, count 0 and last match now, so nothing decays. The 1.0 and 50 here repeat kDefaultRating
  // and kRankWindow.
  auto own = db.query(
      "SELECT COALESCE(AVG(skill_rating), 1.0), COUNT(*), COALESCE(MAX(ended_at), ?3) FROM ("
      " SELECT mp.skill_rating, m.ended_at FROM match_players mp"
      " JOIN matches m ON m.id = mp.match_id"
      " WHERE mp.user_id = (SELECT id FROM users WHERE client_id = ?1)"
      "   AND m.mode = ?2 AND mp.won IS NOT NULL"
      " ORDER BY mp.match_id DESC LIMIT 50)",
      kOwnContext, client_id, mode, *now);
  if (!own) return std::unexpected(std::move(own.error()));
  auto own_row = StatsDb::next_row(*own, kOwnContext);
  if (!own_row) return std::unexpected(std::move(own_row.error()));
  if (!*own_row) return std::unexpected(std::string(kOwnContext) + ": query returned no rows");
  const f64 average = (*own)->column_f64(0);
  const i64 count = (*own)->column_i64(1);
  const i64 last = (*own)->column_i64(2);
  const f64 rating = decayed_rating(average, last, *now);

  const i64 minimum = is_bot ? kRankMinMatchesBot : kRankMinMatchesHuman;
  constexpr std::string_view kRankContext = "stats: rank query failed";
  // The requester is never counted above himself: his rating here and in the ranking come from
  // two aggregates whose rounding may differ in the last bit.
  auto ranking = db.query(
      "WITH per AS ("
      " SELECT mp.user_id, mp.skill_rating, m.ended_at,"
      "  ROW_NUMBER() OVER (PARTITION BY mp.user_id ORDER BY mp.match_id DESC) AS rn"
      " FROM match_players mp JOIN matches m ON m.id = mp.match_id JOIN users u ON u.id = mp.user_id"
      " WHERE m.mode = ?3 AND mp.won IS NOT NULL AND (?8 = 0 OR u.is_bot = 0)),"
      " ranked AS ("
      " SELECT user_id, MAX(?7, AVG(skill_rating) - (MAX(?4 - MAX(ended_at) - ?5, 0) / 86400.0) * ?6) AS rating"
      " FROM per WHERE rn <= 50 GROUP BY user_id HAVING COUNT(*) >= ?2)"
      " SELECT COUNT(*), COALESCE(SUM(rating > ?1 AND user_id IS NOT (SELECT id FROM users WHERE client_id = ?9)), 0)"
      " FROM ranked",
      kRankContext, rating, minimum, mode, *now, kRankDecayGraceSecs, kRankDecayPerDay, kRankFloor,
      is_bot ? i64{0} : i64{1}, client_id);
  if (!ranking) return std::unexpected(std::move(ranking.error()));
  auto ranking_row = StatsDb::next_row(*ranking, kRankContext);
  if (!ranking_row) return std::unexpected(std::move(ranking_row.error()));
  if (!*ranking_row) return std::unexpected(std::string(kRankContext) + ": query returned no rows");
  const i64 total = (*ranking)->column_i64(0);
  const i64 above = (*ranking)->column_i64(1);

  RankSummary summary;
  summary.rating = static_cast<f32>(rating);
  // Rank 0 means too few rated matches to be placed; otherwise three better players give rank 4,
  // and equal ratings share a rank.
  summary.rank = count < minimum ? 0 : static_cast<u32>(above + 1);
  summary.total = static_cast<u32>(total);
  return summary;
}

}  // namespace varlen::stats
