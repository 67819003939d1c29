/*
 * Opens the statistics database and carries out the store's requests on it, one at a time. Opening
 * goes through directory, connection, settings, schema and leftover sessions in that order, each
 * step relying on the ones before. handle() then picks the function for the request's type, and
 * that function comes back to the StatsDb it is given for whatever shared state it needs. Failures
 * travel up as texts and end in handle(): they are logged, and a query still gets an answer.
 */
#include "stats_db.hpp"

#include <fmt/format.h>

#include <system_error>

#include "bans.hpp"
#include "career.hpp"
#include "autobans.hpp"
#include "map_vote_stats.hpp"
#include "match_recording.hpp"
#include "ranks.hpp"
#include "reports.hpp"
#include "schema.hpp"
#include "torvu-core/log.hpp"
#include "users_sessions.hpp"

namespace varlen::stats {

namespace {

// Such names go to SQLite as they are. Taken as an ordinary path, "file:data/stats.sqlite" would
// make open() create a directory called "file:data".
bool is_uri_name(const std::filesystem::path& path) { return path.native().starts_with("file:"); }

// WAL mode is stored in the database file, while the other settings last only as long as the
// connection, so they are made on every open. They come before the schema transaction because
// SQLite does not change journal_mode or foreign_keys inside one.
Fallible<void> apply_connection_settings(sql::Connection& connection, const StatsOptions& options) {
  // A database that cannot use WAL, such as one in memory, keeps its own mode and reports no error
  // here.
  if (auto wal = connection.execute_batch("PRAGMA journal_mode = WAL"); !wal) {
    return std::unexpected(failed("stats: enabling WAL failed", wal.error()));
  }
  // The program's own numbers; PRAGMA takes no parameters.
  if (auto busy = connection.execute_batch(fmt::format("PRAGMA busy_timeout = {}", options.busy_timeout.count()));
      !busy) {
    return std::unexpected(failed("stats: setting busy_timeout failed", busy.error()));
  }
  if (auto keys = connection.execute_batch("PRAGMA foreign_keys = ON"); !keys) {
    return std::unexpected(failed("stats: enabling foreign_keys failed", keys.error()));
  }
  // The match lines of one player lie all over a large file: a page cache of up to 64 MiB keeps
  // a connect's queries off the read calls. (No memory map: a file truncated or failing under it
  // would bring the whole server down with a bus error.)
  if (auto cache = connection.execute_batch("PRAGMA cache_size = -65536"); !cache) {
    return std::unexpected(failed("stats: setting the page cache failed", cache.error()));
  }
  // Without syncing, commits do not wait for the disk: they survive a crash of the process, but a
  // power failure can lose them or damage the file. Otherwise SQLite's default stays in force.
  if (!options.sync_commits) {
    if (auto sync = connection.execute_batch("PRAGMA synchronous = OFF"); !sync) {
      return std::unexpected(failed("stats: setting synchronous failed", sync.error()));
    }
  }
  return {};
}

// Sessions a crashed or killed run never closed end when their player was last seen.
Fallible<i64> close_stale_sessions(sql::Connection& connection) {
  // Joined at 100 and last seen at 250 gives left_at 250; last seen at 80 gives 100, so a session
  // never ends before it began. COALESCE covers a missing user, because MAX of two values is NULL
  // when either is. Every session still open is closed, so this must run before the present run
  // opens one.
  auto statement = connection.prepare(
      "UPDATE map_sessions SET close_reason = 'quit', left_at = MAX(joined_at, COALESCE("
      "(SELECT last_seen FROM users WHERE users.id = map_sessions.user_id), joined_at)) "
      "WHERE left_at IS NULL");
  if (!statement) return std::unexpected(failed("stats: closing stale map_sessions failed", statement.error()));
  if (auto done = statement->run(); !done) {
    return std::unexpected(failed("stats: closing stale map_sessions failed", done.error()));
  }
  // Counts the rows of the latest write on the connection, so no other write may come between.
  return connection.changes();
}

// Sends exactly one reply on either path, so the waiting caller is released even when the query
// failed. The fallback reaches it as an ordinary value; only the log tells them apart.
template <class T>
void answer(ReplySender<T>& reply, Fallible<T> result, T fallback) {
  if (result) {
    reply.send(std::move(*result));
  } else {
    torvu::Log::err(result.error());
    reply.send(std::move(fallback));
  }
}

// For requests that nobody waits on: the failure stops here and the next request runs as usual.
void report_failure(const Fallible<void>& result) {
  if (!result) torvu::Log::err(result.error());
}

}  // namespace

Fallible<StatsDb> StatsDb::open(const StatsOptions& options) {
  const std::string path_text = options.path.string();
  if (!is_uri_name(options.path) && options.path.has_parent_path()) {
    // With an error code the call does not throw on a filesystem error, and a directory that
    // already exists is no error.
    std::error_code error;
    std::filesystem::create_directories(options.path.parent_path(), error);
    if (error) {
      return std::unexpected(
          fmt::format("stats: cannot create DB directory {}: {}", options.path.parent_path().string(), error.message()));
    }
  }
  auto connection = sql::Connection::open(options.path);
  if (!connection) return std::unexpected(fmt::format("stats: cannot open DB {}: {}", path_text, connection.error().to_string()));
  if (auto settings = apply_connection_settings(*connection, options); !settings) {
    return std::unexpected(std::move(settings.error()));
  }
  // The schema comes before the session clean-up, whose UPDATE names tables that a new file gets
  // only here.
  if (auto schema = prepare_schema(*connection, path_text); !schema) return std::unexpected(std::move(schema.error()));
  auto stale = close_stale_sessions(*connection);
  if (!stale) return std::unexpected(std::move(stale.error()));
  if (*stale > 0) torvu::Log::info(fmt::format("stats: closed {} map sessions left open by an earlier run", *stale));
  torvu::Log::info(fmt::format("stats: recording to {}", path_text));
  // An empty clock in the options means the system clock.
  return StatsDb(std::move(*connection), options.clock ? options.clock : system_clock());
}

Fallible<i64> StatsDb::now_unix_secs() {
  const i64 seconds = clock_();
  if (seconds < 0) return std::unexpected(std::string("system clock before 1970"));
  return seconds;
}

Fallible<i64> StatsDb::user_id(std::string_view client_id) {
  // Looked up first: an ignored insert still uses up an AUTOINCREMENT id.
  auto known = find_user(client_id);
  // find_user() has given its lease back by now. That matters because the last lookup below uses
  // the same text and so the same cached statement.
  if (!known) return std::unexpected(std::move(known.error()));
  if (*known) return **known;
  auto now_secs = now_unix_secs();
  if (!now_secs) return std::unexpected(std::move(now_secs.error()));
  // ?2 appears twice, so a new user's first_seen and last_seen start out equal. OR IGNORE covers
  // another connection adding the same client between the lookup and this insert.
  if (auto inserted = run("INSERT OR IGNORE INTO users (client_id, name, first_seen, last_seen) VALUES (?1, '', ?2, ?2)",
                          "stats: users insert failed", client_id, *now_secs);
      !inserted) {
    return std::unexpected(std::move(inserted.error()));
  }
  // The id is looked up rather than taken from last_insert_rowid(), which after an ignored insert
  // still names an older row.
  return query_i64("SELECT id FROM users WHERE client_id = ?1", "stats: user id lookup failed", client_id);
}

// Three outcomes: an error, an empty optional for an unknown client, or the id.
Fallible<std::optional<i64>> StatsDb::find_user(std::string_view client_id) {
  auto statement = query("SELECT id FROM users WHERE client_id = ?1", "stats: user id lookup failed", client_id);
  if (!statement) return std::unexpected(std::move(statement.error()));
  auto row = next_row(*statement, "stats: user id lookup failed");
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::optional<i64>();
  // The column is read while the lease is alive; its end resets the statement.
  return std::optional<i64>((*statement)->column_i64(0));
}

Fallible<RankIndex*> StatsDb::ranks() {
  // data_version changes when another connection commits, not when this one does, so the store's
  // own writes cause no reload here.
  auto version = query_i64("PRAGMA data_version", "stats: rating query failed");
  if (!version) return std::unexpected(std::move(version.error()));
  if (!rank_index || *version != data_version_) {
    auto loaded = RankIndex::load(connection_);
    if (!loaded) {
      // An outdated index is dropped rather than used, and the next call tries to load again.
      rank_index.reset();
      return std::unexpected(std::move(loaded.error()));
    }
    rank_index = std::move(*loaded);
    // This is the version read before loading. A commit that lands during the load shows up as a
    // different version next time and causes one more load; a version read afterwards could hide
    // it.
    data_version_ = *version;
  }
  // Points into this object: the pointer is good until the index is reloaded or dropped, or the
  // StatsDb is moved.
  return &*rank_index;
}

// A failure is only logged, since ranks() tries again when next called.
void StatsDb::warm_up() {
  if (auto index = ranks(); !index) torvu::Log::err(index.error());
}

void StatsDb::close_open_sessions() {
  // The map is taken out first, so nothing close_session does to `open_sessions` can disturb the
  // loop. One failure does not keep the other sessions from being closed.
  auto sessions = std::exchange(open_sessions, {});
  for (const auto& [client_id, session] : sessions) report_failure(close_session(*this, session, false));
}

// The lambda is compiled once per request type and keeps just the matching arm. The fallbacks
// passed to answer() equal the ones StatsHandle returns when it is offline, so change both
// together.
void StatsDb::handle(Request& request) {
  std::visit(
      [&](auto& r) {
        using R = std::remove_cvref_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Request::PlayerSeen>) {
          report_failure(player_seen(*this, r));
        } else if constexpr (std::is_same_v<R, Request::BanPlayer>) {
          report_failure(ban_player(*this, r));
        } else if constexpr (std::is_same_v<R, Request::SessionOpened>) {
          report_failure(session_opened(*this, r));
        } else if constexpr (std::is_same_v<R, Request::SessionClosed>) {
          report_failure(session_closed(*this, r));
        } else if constexpr (std::is_same_v<R, Request::MatchEnded>) {
          report_failure(match_ended(*this, r));
        } else if constexpr (std::is_same_v<R, Request::VoteStarted>) {
          report_failure(vote_started(*this, r));
        } else if constexpr (std::is_same_v<R, Request::VoteCast>) {
          report_failure(vote_cast(*this, r));
        } else if constexpr (std::is_same_v<R, Request::VoteFinalized>) {
          report_failure(vote_finalized(*this, r));
        } else if constexpr (std::is_same_v<R, Request::QueryRank>) {
          answer(r.reply, query_rank(*this, r.client_id, r.mode, r.is_bot), RankSummary{});
        } else if constexpr (std::is_same_v<R, Request::QueryCareer>) {
          answer(r.reply, query_career(*this, r.client_id, r.mode), CareerSummary{});
        } else if constexpr (std::is_same_v<R, Request::QueryCareerWeapons>) {
          answer(r.reply, query_career_weapons(*this, r.client_id, r.mode), std::vector<WeaponAgg>{});
        } else if constexpr (std::is_same_v<R, Request::QueryMapVoteStats>) {
          answer(r.reply, query_map_vote_stats(*this), std::vector<MapVoteStats>{});
        } else if constexpr (std::is_same_v<R, Request::CheckBan>) {
          answer(r.reply, check_ban(*this, r.client_id, r.mac), false);
        } else if constexpr (std::is_same_v<R, Request::ResolveIdentity>) {
          // On failure the client keeps the id it came with.
          answer(r.reply, resolve_identity(*this, r.client_id, r.mac), IdentityResolution{r.client_id, {}});
        } else if constexpr (std::is_same_v<R, Request::RecordReport>) {
          answer(r.reply, record_report(*this, r), ReportVerdict{});
        } else if constexpr (std::is_same_v<R, Request::QueryReportMask>) {
          answer(r.reply, report_mask(*this, r.reporter_client_id, r.target_client_id), u8{0});
        } else if constexpr (std::is_same_v<R, Request::RecordKickVote>) {
          answer(r.reply, record_kick_vote(*this, r.voter_client_id, r.target_client_id), KickVoteVerdict{});
        } else if constexpr (std::is_same_v<R, Request::CheckAutobans>) {
          answer(r.reply, check_autobans(*this, r.mode), std::vector<AutoBan>{});
        } else if constexpr (std::is_same_v<R, Request::UnbanUser>) {
          answer(r.reply, unban_user(*this, r.target), u32{0});
        } else if constexpr (std::is_same_v<R, Request::SuspicionReport>) {
          // The administrator reads the answer: a failure is worth more than an empty table.
          auto listing = suspicion_report(*this);
          if (listing) {
            r.reply.send(std::move(*listing));
          } else {
            torvu::Log::err(listing.error());
            // The newline is added for the reader of the reply; the log line goes without it.
            r.reply.send(listing.error() + "\n");
          }
        } else if constexpr (std::is_same_v<R, Request::Flush>) {
          // Requests are handled in queue order by one thread, so this answer means that
          // everything queued earlier has been dealt with.
          r.reply.send(Flushed{});
        } else {
          // The condition depends on R, so it fails only for a type that no arm above takes.
          static_assert(sizeof(R) == 0, "every request needs an arm");
        }
      },
      request.value);
}

}  // namespace varlen::stats
