#pragma once

// Who plays, where, and what they voted for: the users row of a connecting player, map
// sessions and approval map votes. All are recorded without an answer.
#include "stats_db.hpp"

namespace varlen::stats {

Fallible<void> player_seen(StatsDb& db, const Request::PlayerSeen& request);
Fallible<void> session_opened(StatsDb& db, const Request::SessionOpened& request);
Fallible<void> session_closed(StatsDb& db, const Request::SessionClosed& request);
Fallible<void> close_session(StatsDb& db, i64 session_id, bool map_change);
Fallible<void> vote_started(StatsDb& db, const Request::VoteStarted& request);
Fallible<void> vote_cast(StatsDb& db, const Request::VoteCast& request);
Fallible<void> vote_finalized(StatsDb& db, const Request::VoteFinalized& request);

}  // namespace varlen::stats
