#pragma once

// For every map ever offered in a map vote: in how many votes it was offered and how many
// ballot picks it collected over all votes.
#include <vector>

#include "stats_db.hpp"

namespace varlen::stats {

Fallible<std::vector<MapVoteStats>> query_map_vote_stats(StatsDb& db);

}  // namespace varlen::stats
