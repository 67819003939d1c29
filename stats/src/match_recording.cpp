/*
 * Stores a finished match in SQLite and then carries its rated lines into the in-memory rank
 * index. match_ended derives the start time, opens a transaction, inserts the match, then finds or
 * creates the user of each line and inserts the line. The index is touched after the commit, so a
 * match that failed to store leaves no trace in it. The column list of the player insert and the
 * values bound to it both come from visit_columns, which keeps their order the same.
 */
#include "match_recording.hpp"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "torvu-core/log.hpp"

namespace varlen::stats {

namespace {

// "INSERT INTO match_players (match_id, user_id, name, ...) VALUES (:match_id, :user_id, :name, ...)"
const std::string& match_players_insert_text() {
  // The default row serves for its column names; its values are ignored. SQLite numbers named
  // parameters from left to right, so :match_id is 1, :user_id is 2 and the first visited column
  // is 3, as insert_player_line expects. A repeated name would share a number and shift those
  // after it.
  static const std::string text = [] {
    std::vector<std::string> columns{"match_id", "user_id"};
    const MatchPlayerRow row;
    visit_columns(row, [&](std::string_view column, const auto&) { columns.emplace_back(column); });
    std::string names;
    std::string parameters;
    for (const std::string& column : columns) {
      if (!names.empty()) {
        names += ", ";
        parameters += ", ";
      }
      names += column;
      parameters += ":" + column;
    }
    return fmt::format("INSERT INTO match_players ({}) VALUES ({})", names, parameters);
  }();
  return text;
}

// A REAL column is NOT NULL, and SQLite stores NaN as NULL: one broken number would cost the
// whole match. Non-finite values are stored as 0 instead.
f64 storable_real(f64 value, std::string_view column, std::string_view client_id) {
  if (std::isfinite(value)) return value;
  torvu::Log::warn(fmt::format("stats: match_players.{} of {} is not finite ({}); stored as 0", column, client_id, value));
  return 0.0;
}

Fallible<void> insert_player_line(sql::Statement& insert, i64 match_id, i64 user_id,
                                  const MatchPlayerRow& row) {
  constexpr std::string_view kContext = "stats: match_players insert failed";
  // Holds the first failure: later binds and the run are then skipped, so the error returned is
  // the one that started it.
  sql::Result<void> bound = insert.bind(1, match_id);
  if (bound) bound = insert.bind(2, user_id);
  int index = 3;  // the statement names the columns in table order after the two ids
  visit_columns(row, [&](std::string_view column, const auto& value) {
    using V = std::remove_cvref_t<decltype(value)>;
    const int at = index++;
    if (!bound) return;
    // An empty optional is stored as NULL. The career and rating queries leave out lines whose won
    // is NULL.
    if constexpr (std::is_same_v<V, std::optional<bool>>) {
      bound = value ? insert.bind(at, *value) : insert.bind_null(at);
    } else if constexpr (std::is_same_v<V, f32> || std::is_same_v<V, f64>) {
      bound = insert.bind(at, storable_real(static_cast<f64>(value), column, row.client_id));
    } else {
      bound = insert.bind(at, value);
    }
  });
  if (bound) bound = insert.run();
  // The statement is reused for the next player and has to be reset before it can be bound again.
  // This comes before the error check so that a failed line does not leave it in mid-run.
  insert.reset();
  if (!bound) return std::unexpected(failed(kContext, bound.error()));
  return {};
}

}  // namespace

i64 match_started_at(i64 ended_at, f32 duration_secs) {
  // Negated on purpose: a comparison with NaN is false, so NaN takes this branch too.
  if (!(duration_secs > 0.0f)) return ended_at;
  // An end of 1000 and 90.7 seconds give 910. Infinity passes through trunc and is stopped by the
  // check below, before a cast that would be undefined for it.
  const f64 whole = std::trunc(static_cast<f64>(duration_secs));
  // Far beyond any real match; keeps the subtraction in range.
  if (whole >= 9.0e15) return ended_at;
  return ended_at - static_cast<i64>(whole);
}

Fallible<void> match_ended(StatsDb& db, const Request::MatchEnded& request) {
  auto ended_at = db.now_unix_secs();
  if (!ended_at) return std::unexpected(std::move(ended_at.error()));
  const i64 started_at = match_started_at(*ended_at, request.duration_secs);

  auto transaction = sql::Transaction::begin(db.connection());
  if (!transaction) return std::unexpected(failed("stats: begin tx failed", transaction.error()));
  if (auto inserted = db.run(
          "INSERT INTO matches (map_name, mode, started_at, ended_at, red_score, blue_score, winner) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          "stats: matches insert failed", request.map_name, request.mode, started_at, *ended_at, request.red_score,
          request.blue_score, request.winner);
      !inserted) {
    return inserted;
  }
  // Read before the loop, since inserting users and player lines moves last_insert_rowid on.
  const i64 match_id = db.connection().last_insert_rowid();

  auto insert = db.connection().cached(match_players_insert_text());
  if (!insert) return std::unexpected(failed("stats: match_players insert failed", insert.error()));
  std::vector<i64> user_ids;
  std::vector<i64> new_bots;
  user_ids.reserve(request.players.size());
  for (const MatchPlayerRow& row : request.players) {
    // A known player keeps his name, MAC and times; a new one is created from the line.
    auto known = db.find_user(row.client_id);
    if (!known) return std::unexpected(std::move(known.error()));
    i64 user_id = 0;
    if (*known) {
      user_id = **known;
    } else {
      if (auto user = db.run(
              "INSERT INTO users (client_id, name, first_seen, last_seen, is_bot) VALUES (?1, ?2, ?3, ?3, ?4)",
              "stats: users insert failed", row.client_id, row.name, *ended_at, row.is_bot);
          !user) {
        return user;
      }
      user_id = db.connection().last_insert_rowid();
      // Kept aside and not yet marked in the index, because the commit can still fail.
      if (row.is_bot) new_bots.push_back(user_id);
    }
    if (auto line = insert_player_line(**insert, match_id, user_id, row); !line) return line;
    user_ids.push_back(user_id);
  }
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(failed("stats: commit failed", committed.error()));
  }
  if (db.rank_index) {
    // user_ids received one entry per line in the loop above, so the same i addresses the same
    // player in both.
    for (usize i = 0; i < request.players.size(); ++i) {
      const MatchPlayerRow& row = request.players[i];
      if (!row.won) continue;  // moot results never count
      // The same replacement as in storable_real, so the index holds the value that a reload from
      // the table would give.
      const f64 skill = std::isfinite(row.skill_rating) ? static_cast<f64>(row.skill_rating) : 0.0;
      db.rank_index->add_line(request.mode, user_ids[i], skill, *ended_at);
    }
    for (const i64 bot : new_bots) db.rank_index->set_bot(bot, true);
  }
  torvu::Log::info(fmt::format("stats: recorded match on {} ({} player lines, {}-{})", request.map_name,
                               request.players.size(), request.red_score, request.blue_score));
  return {};
}

}  // namespace varlen::stats
