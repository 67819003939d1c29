#pragma once

// The store thread's state: the database connection, the clock and what lives only in memory
// (the open map vote and the open map sessions). The request arms live in one file per area
// and take a `StatsDb&`; their failures are texts ("stats: ... failed: <database error>") that the
// dispatcher logs before it drops the request or answers the query's default.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "rank_index.hpp"
#include "sqlite.hpp"
#include "stats/request.hpp"
#include "stats/stats_handle.hpp"

namespace varlen::stats {

class StatsDb {
 public:
  // Creates the directory, opens the file, applies the connection settings, brings the schema
  // up to date and closes the sessions an earlier run left open. Errors are whole messages.
  static Fallible<StatsDb> open(const StatsOptions& options);

  StatsDb(StatsDb&&) noexcept = default;
  StatsDb& operator=(StatsDb&&) noexcept = default;

  // Runs one request; a failure is logged and the query, if any, answered with its default.
  void handle(Request& request);
  // At the end of the thread: the sessions still open are closed as "quit".
  void close_open_sessions();

  // ---- Shared operations of the arms ----

  // Now from the clock; a time before 1970 is an error.
  Fallible<i64> now_unix_secs();
  // The users.id of a client id, creating a user with an empty name when it is new.
  Fallible<i64> user_id(std::string_view client_id);
  // The users.id of a client id without creating one.
  Fallible<std::optional<i64>> find_user(std::string_view client_id);

  // Runs a cached statement with ?1, ?2, ... bound to `args`, to its end.
  template <class... Args>
  Fallible<void> run(std::string_view sql_text, std::string_view context, const Args&... args) {
    auto statement = query(sql_text, context, args...);
    if (!statement) return std::unexpected(std::move(statement.error()));
    if (auto done = (*statement)->run(); !done) return std::unexpected(failed(context, done.error()));
    return {};
  }

  // A cached statement with its parameters bound, ready to step.
  template <class... Args>
  Fallible<sql::StatementLease> query(std::string_view sql_text, std::string_view context, const Args&... args) {
    auto statement = connection_.cached(sql_text);
    if (!statement) return std::unexpected(failed(context, statement.error()));
    if (auto bound = (*statement)->bind_all(args...); !bound) return std::unexpected(failed(context, bound.error()));
    return std::move(*statement);
  }

  // The next row of a statement from `query`: true when one is ready.
  static Fallible<bool> next_row(sql::StatementLease& statement, std::string_view context) {
    auto row = statement->step();
    if (!row) return std::unexpected(failed(context, row.error()));
    return *row;
  }

  // The first column of the first row as an integer; no row is an error too.
  template <class... Args>
  Fallible<i64> query_i64(std::string_view sql_text, std::string_view context, const Args&... args) {
    auto statement = query(sql_text, context, args...);
    if (!statement) return std::unexpected(std::move(statement.error()));
    auto row = next_row(*statement, context);
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return std::unexpected(std::string(context) + ": query returned no rows");
    return (*statement)->column_i64(0);
  }

  sql::Connection& connection() { return connection_; }

  // The rating index, loaded on first use and again whenever another connection has committed
  // to the file since.
  Fallible<RankIndex*> ranks();
  // Loads the rating index before the first request needs it.
  void warm_up();

  std::optional<i64> open_vote;                          // the map_votes row of the vote in progress
  std::unordered_map<std::string, i64> open_sessions;    // client id → its open map_sessions row
  std::optional<RankIndex> rank_index;                   // none until loaded

 private:
  StatsDb(sql::Connection connection, Clock clock) : connection_(std::move(connection)), clock_(std::move(clock)) {}

  sql::Connection connection_;
  Clock clock_;
  i64 data_version_ = 0;  // of the file when the rating index was loaded
};

}  // namespace varlen::stats
