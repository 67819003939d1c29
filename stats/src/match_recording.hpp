#pragma once

// A finished match: one matches row and one match_players row per line, in one transaction, so a
// match is recorded whole or not at all.
#include "stats_db.hpp"

namespace varlen::stats {

Fallible<void> match_ended(StatsDb& db, const Request::MatchEnded& request);

// The match's start: `ended_at` minus the duration in whole seconds (negative and NaN count 0).
i64 match_started_at(i64 ended_at, f32 duration_secs);

}  // namespace varlen::stats
