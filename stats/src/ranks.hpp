#pragma once

// Ratings and competition ranks per mode, recomputed from the match lines on every request. A
// rating is the average skill rating of the player's newest rated matches, lowered once the
// player has been idle for a while.
#include "stats_db.hpp"

namespace varlen::stats {

inline constexpr i64 kRankWindow = 50;
inline constexpr f64 kDefaultRating = 1.0;
inline constexpr i64 kRankDecayGraceSecs = 2'592'000;  // 30 days
inline constexpr f64 kRankDecayPerDay = 5.0;
inline constexpr f64 kRankFloor = 0.0;
inline constexpr i64 kRankMinMatchesHuman = 5;
inline constexpr i64 kRankMinMatchesBot = 1;

// The rating after `now - last` seconds of idle time.
f64 decayed_rating(f64 average, i64 last, i64 now);

// `is_bot` is the server's mark on the requester: a bot needs one rated match and is ranked
// among every player; a human needs five and is ranked among humans only.
// Answered from the store's rating index.
Fallible<RankSummary> query_rank(StatsDb& db, std::string_view client_id, std::string_view mode, bool is_bot);
// The same answer computed by two statements over the match lines: the definition the index
// must agree with.
Fallible<RankSummary> query_rank_sql(StatsDb& db, std::string_view client_id, std::string_view mode, bool is_bot);

}  // namespace varlen::stats
