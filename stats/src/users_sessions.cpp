/*
 * Turns player, session and vote requests into database writes and returns the first failure to
 * the caller. Two pieces of state in StatsDb tie one request to a later one: open_sessions maps a
 * client id to the row id of its unfinished map session, and open_vote holds the row id of the
 * current vote. Opening a session or starting a vote sets them, closing or finalizing clears them,
 * so a later event finds its row without a query. Ballots and results are therefore refused unless
 * a vote was started first.
 */
#include "users_sessions.hpp"

namespace varlen::stats {

Fallible<void> player_seen(StatsDb& db, const Request::PlayerSeen& request) {
  auto id = db.user_id(request.client_id);
  if (!id) return std::unexpected(std::move(id.error()));
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  // The values after the error text bind to ?1, ?2 and so on in that order, so *id fills the WHERE
  // clause although ?1 stands last in the statement.
  auto updated = db.run("UPDATE users SET name = ?2, last_mac = ?3, last_seen = ?4, is_bot = ?5 WHERE id = ?1",
                        "stats: users update failed", *id, request.name, request.mac, *now, request.is_bot);
  // The rank index follows only after the row was updated, so a failed write does not leave the
  // two disagreeing about who is a bot.
  if (updated && db.rank_index) db.rank_index->set_bot(*id, request.is_bot);
  return updated;
}

// Works on the row id alone and leaves open_sessions untouched; both callers drop the map entry
// before they call it.
Fallible<void> close_session(StatsDb& db, i64 session_id, bool map_change) {
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  return db.run("UPDATE map_sessions SET left_at = ?2, close_reason = ?3 WHERE id = ?1",
                "stats: map_sessions close failed", session_id, *now, map_change ? "map_change" : "quit");
}

Fallible<void> session_opened(StatsDb& db, const Request::SessionOpened& request) {
  // A client that opens a session while one is still open has missed its close, so the old one is
  // ended as "quit". The id is copied first because erase invalidates the iterator.
  if (auto open = db.open_sessions.find(request.client_id); open != db.open_sessions.end()) {
    const i64 previous = open->second;
    db.open_sessions.erase(open);
    if (auto closed = close_session(db, previous, false); !closed) return closed;
  }
  auto id = db.user_id(request.client_id);
  if (!id) return std::unexpected(std::move(id.error()));
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  if (auto inserted = db.run("INSERT INTO map_sessions (user_id, map_name, joined_at) VALUES (?1, ?2, ?3)",
                             "stats: map_sessions insert failed", *id, request.map_name, *now);
      !inserted) {
    return inserted;
  }
  // Remembered only once the row exists. The row id has to be read before another insert on this
  // connection replaces it.
  db.open_sessions[request.client_id] = db.connection().last_insert_rowid();
  return {};
}

Fallible<void> session_closed(StatsDb& db, const Request::SessionClosed& request) {
  const auto open = db.open_sessions.find(request.client_id);
  // A close for a client without an open session counts as success, not as an error.
  if (open == db.open_sessions.end()) return {};
  const i64 session = open->second;
  db.open_sessions.erase(open);
  return close_session(db, session, request.map_change);
}

Fallible<void> vote_started(StatsDb& db, const Request::VoteStarted& request) {
  // Whatever vote was still open is forgotten, unfinalized.
  db.open_vote.reset();
  // If the clock or the insert fails from here on, no vote is open, and later ballots are refused
  // instead of landing on the previous vote.
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  if (auto inserted = db.run("INSERT INTO map_votes (ts) VALUES (?1)", "stats: map_votes insert failed", *now);
      !inserted) {
    return inserted;
  }
  // Taken before the option inserts below, which change the last row id.
  const i64 vote = db.connection().last_insert_rowid();
  // Open before the options: a failing option leaves the vote itself usable for its ballots.
  db.open_vote = vote;
  for (const std::string& map : request.options) {
    if (auto option = db.run("INSERT INTO map_vote_options (vote_id, map_name) VALUES (?1, ?2)",
                             "stats: map_vote_options insert failed", vote, map);
        !option) {
      return option;
    }
  }
  return {};
}

Fallible<void> vote_cast(StatsDb& db, const Request::VoteCast& request) {
  if (!db.open_vote) {
    return std::unexpected(std::string("stats: VoteCast with no open vote — server sent events out of order"));
  }
  auto user = db.user_id(request.client_id);
  if (!user) return std::unexpected(std::move(user.error()));
  // Each approved map is a row of its own, so one player can back several maps, and a withdrawal
  // deletes just the row of the named map.
  if (request.approved) {
    return db.run(
        "INSERT INTO map_vote_casts (vote_id, user_id, picked) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING",
        "stats: map_vote_casts insert failed", *db.open_vote, *user, request.map_name);
  }
  return db.run("DELETE FROM map_vote_casts WHERE vote_id = ?1 AND user_id = ?2 AND picked = ?3",
                "stats: map_vote_casts delete failed", *db.open_vote, *user, request.map_name);
}

Fallible<void> vote_finalized(StatsDb& db, const Request::VoteFinalized& request) {
  // The vote is closed before the update runs, so a second finalize, even after a failed write,
  // reports that no vote is open.
  const std::optional<i64> vote = std::exchange(db.open_vote, std::nullopt);
  if (!vote) {
    return std::unexpected(std::string("stats: VoteFinalized with no open vote — server sent events out of order"));
  }
  return db.run("UPDATE map_votes SET winner = ?2, total_votes = ?3 WHERE id = ?1", "stats: map_votes finalize failed",
                *vote, request.winner, request.total_votes);
}

}  // namespace varlen::stats
