/*
 * Brings a statistics database to the layout this build expects and fills the columns that old
 * rows lack. A fingerprint of the schema text, kept in SQLite's user_version, decides the path:
 * when it matches, only the schema text is applied again; when it differs, missing columns are
 * added first, then the text is applied, old rows are backfilled if needed, and the new
 * fingerprint is written. All changes and the stamp share one transaction, so the fingerprint is
 * committed together with the layout it stands for.
 */
#include "schema.hpp"

#include <fmt/format.h>

#include <set>
#include <vector>

#include "backfill.hpp"
#include "torvu-core/log.hpp"

namespace varlen::stats {

// The text is the fingerprint's input: any edit, even of a comment, makes the next start of an
// existing database take the migration path.
namespace {
// Each statement is a CREATE with IF NOT EXISTS, so the text can run on every start. It creates
// missing tables and indexes but leaves a table that exists untouched, whatever its columns. A
// column added to a table here therefore needs an entry in kAddedColumns too, or older databases
// will not get it.
constexpr std::string_view kSchemaText = R"sql(-- Statistics database of the varlen game server.
-- Times are whole seconds since 1970 (UTC); every reference to a player is a users.id.

-- One row per player identity (one per installation's client id).
CREATE TABLE IF NOT EXISTS users (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    client_id   TEXT    NOT NULL UNIQUE,
    email       TEXT,                          -- reserved for a future account key
    name        TEXT    NOT NULL,              -- last known name; '' for a reference only
    last_mac    TEXT    NOT NULL DEFAULT '',   -- aa:bb:cc:dd:ee:ff, '' when unknown
    first_seen  INTEGER NOT NULL,
    last_seen   INTEGER NOT NULL,
    is_bot      INTEGER NOT NULL DEFAULT 0     -- 1 when the server spawned the player as a bot
);

-- One row per ban act; a connecting player is refused when a ban matches its user or its MAC.
CREATE TABLE IF NOT EXISTS bans (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id  INTEGER NOT NULL REFERENCES users(id),
    mac      TEXT    NOT NULL,
    name     TEXT    NOT NULL,
    reason   TEXT    NOT NULL,
    ts       INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_bans_mac ON bans (mac);

CREATE INDEX IF NOT EXISTS idx_bans_user ON bans (user_id);

-- One row per recorded match.
CREATE TABLE IF NOT EXISTS matches (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    map_name    TEXT    NOT NULL,
    mode        TEXT    NOT NULL,              -- 'comp' or 'casual'; never mixed
    started_at  INTEGER NOT NULL,              -- ended_at minus the match duration
    ended_at    INTEGER NOT NULL,
    red_score   INTEGER NOT NULL,
    blue_score  INTEGER NOT NULL,
    winner      TEXT    NOT NULL
);

-- One row per player line of a recorded match. The aim telemetry columns hold sums, sums of
-- squares and sample counts, so that any number of rows merge by addition.
CREATE TABLE IF NOT EXISTS match_players (
    match_id               INTEGER NOT NULL REFERENCES matches(id),
    user_id                INTEGER NOT NULL REFERENCES users(id),
    name                   TEXT    NOT NULL,
    team                   TEXT    NOT NULL,
    won                    INTEGER,            -- NULL when another player abandoned the match
    abandoned              INTEGER NOT NULL DEFAULT 0,
    rounds_played          INTEGER NOT NULL,
    rounds_won             INTEGER NOT NULL,
    kills                  INTEGER NOT NULL,
    deaths                 INTEGER NOT NULL,
    assists                INTEGER NOT NULL,
    headshots              INTEGER NOT NULL,
    damage_dealt           REAL    NOT NULL,
    utility_damage         REAL    NOT NULL,
    shots_fired            INTEGER NOT NULL,
    shots_hit              INTEGER NOT NULL,
    flash_assists          INTEGER NOT NULL,
    enemies_flashed        INTEGER NOT NULL,
    team_flashes           INTEGER NOT NULL,
    plants                 INTEGER NOT NULL,
    defuses                INTEGER NOT NULL,
    opening_kills          INTEGER NOT NULL,
    first_deaths           INTEGER NOT NULL,
    trade_kills            INTEGER NOT NULL,
    trade_deaths           INTEGER NOT NULL,
    bait_kills             INTEGER NOT NULL,
    awp_kills              INTEGER NOT NULL,
    deagle_kills           INTEGER NOT NULL,
    smg_kills              INTEGER NOT NULL,
    shotgun_kills          INTEGER NOT NULL,
    kill_isolation_sum     REAL    NOT NULL,
    kill_isolation_kills   INTEGER NOT NULL,
    weighted_kills         REAL    NOT NULL,
    clutch_attempts        INTEGER NOT NULL,
    clutch_wins            INTEGER NOT NULL,
    clutch_1v1_att         INTEGER NOT NULL DEFAULT 0,
    clutch_1v2_att         INTEGER NOT NULL DEFAULT 0,
    clutch_1v3_att         INTEGER NOT NULL DEFAULT 0,
    clutch_1v4_att         INTEGER NOT NULL DEFAULT 0,
    clutch_1v5_att         INTEGER NOT NULL DEFAULT 0,
    clutch_1v1_won         INTEGER NOT NULL DEFAULT 0,
    clutch_1v2_won         INTEGER NOT NULL DEFAULT 0,
    clutch_1v3_won         INTEGER NOT NULL DEFAULT 0,
    clutch_1v4_won         INTEGER NOT NULL DEFAULT 0,
    clutch_1v5_won         INTEGER NOT NULL DEFAULT 0,
    kast_rounds            INTEGER NOT NULL,
    multi_2k               INTEGER NOT NULL,
    multi_3k               INTEGER NOT NULL,
    multi_4k               INTEGER NOT NULL,
    multi_5k               INTEGER NOT NULL,
    score                  REAL    NOT NULL,
    duration_secs          REAL    NOT NULL,
    skill_rating           REAL    NOT NULL,
    preaim_deg_sum         REAL    NOT NULL,
    preaim_samples         INTEGER NOT NULL,
    crosshair_deg_sum      REAL    NOT NULL DEFAULT 0,
    crosshair_samples      INTEGER NOT NULL DEFAULT 0,
    wallbang_kills         INTEGER NOT NULL DEFAULT 0,
    ttd_ms_sum             REAL    NOT NULL,
    ttd_ms_sumsq           REAL    NOT NULL,
    ttd_samples            INTEGER NOT NULL,
    ttd_offangle_ms_sum    REAL    NOT NULL,
    ttd_offangle_ms_sumsq  REAL    NOT NULL,
    ttd_offangle_samples   INTEGER NOT NULL,
    ttk_ms_sum             REAL    NOT NULL,
    ttk_samples            INTEGER NOT NULL,
    flick_deg_sum          REAL    NOT NULL,
    flick_deg_sumsq        REAL    NOT NULL,
    flick_samples          INTEGER NOT NULL,
    big_flick_kills        INTEGER NOT NULL,
    shots_set              INTEGER NOT NULL,
    fast_stop_shots        INTEGER NOT NULL,
    shots_spray            INTEGER NOT NULL,
    hits_spray             INTEGER NOT NULL,
    occluded_ticks         INTEGER NOT NULL,
    wallaim_ticks          INTEGER NOT NULL,
    exposures              INTEGER NOT NULL,
    quick_repeeks          INTEGER NOT NULL,
    hits_head              INTEGER NOT NULL,
    hits_body              INTEGER NOT NULL,
    hits_limb              INTEGER NOT NULL,
    kills_while_blind      INTEGER NOT NULL,
    deaths_while_blind     INTEGER NOT NULL,
    silent_aim_shots       INTEGER NOT NULL,
    kills_through_smoke    INTEGER NOT NULL,
    strafe_flips           INTEGER NOT NULL,
    perfect_strafe_flips   INTEGER NOT NULL,
    bhop_jumps             INTEGER NOT NULL,
    perfect_bhop_jumps     INTEGER NOT NULL,
    yaw_move_frames        INTEGER NOT NULL,
    yaw_repeat_frames      INTEGER NOT NULL,
    peak_speed             REAL    NOT NULL,
    speedy_ticks           INTEGER NOT NULL,
    flashes_thrown         INTEGER NOT NULL,
    smokes_thrown          INTEGER NOT NULL,
    molotovs_thrown        INTEGER NOT NULL,
    hes_thrown             INTEGER NOT NULL,
    weapon_stats           TEXT    NOT NULL,   -- {"<weapon id>": {"f","h","k","d","hs"}, ...}
    PRIMARY KEY (match_id, user_id)
);

CREATE INDEX IF NOT EXISTS idx_match_players_user ON match_players (user_id, match_id);

-- One row per map vote; winner and total_votes stay NULL until the vote is finalized.
CREATE TABLE IF NOT EXISTS map_votes (
    id           INTEGER PRIMARY KEY AUTOINCREMENT,
    ts           INTEGER NOT NULL,
    winner       TEXT,
    total_votes  INTEGER
);

-- The maps offered in a vote.
CREATE TABLE IF NOT EXISTS map_vote_options (
    vote_id   INTEGER NOT NULL REFERENCES map_votes(id),
    map_name  TEXT    NOT NULL,
    PRIMARY KEY (vote_id, map_name)
);

-- Approval ballot: one row per map a user approved in a vote.
CREATE TABLE IF NOT EXISTS map_vote_casts (
    vote_id  INTEGER NOT NULL REFERENCES map_votes(id),
    user_id  INTEGER NOT NULL REFERENCES users(id),
    picked   TEXT    NOT NULL,
    PRIMARY KEY (vote_id, user_id, picked)
);

-- Scoreboard reports ('cheat' or 'toxic'); retracted_ts is set when the reporter withdraws one.
CREATE TABLE IF NOT EXISTS reports (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    reporter_user_id  INTEGER NOT NULL REFERENCES users(id),
    target_user_id    INTEGER NOT NULL REFERENCES users(id),
    reason            TEXT    NOT NULL,
    ts                INTEGER NOT NULL,
    retracted_ts      INTEGER
);

CREATE INDEX IF NOT EXISTS idx_reports_target ON reports (target_user_id, reason, ts);

-- Scoreboard kick votes: one row per (voter, target) within a rolling 7-day window.
CREATE TABLE IF NOT EXISTS kick_votes (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    voter_user_id   INTEGER NOT NULL REFERENCES users(id),
    target_user_id  INTEGER NOT NULL REFERENCES users(id),
    ts              INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_kick_votes_voter ON kick_votes (voter_user_id, ts);

-- Moderation flags: a review queue for the administrator, never enforced.
CREATE TABLE IF NOT EXISTS flags (
    id       INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id  INTEGER NOT NULL REFERENCES users(id),
    kind     TEXT    NOT NULL,
    detail   TEXT    NOT NULL,
    ts       INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_flags_user ON flags (user_id, kind, ts);

-- One row per stay of a player on a map; close_reason is 'map_change' or 'quit'.
CREATE TABLE IF NOT EXISTS map_sessions (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id       INTEGER NOT NULL REFERENCES users(id),
    map_name      TEXT    NOT NULL,
    joined_at     INTEGER NOT NULL,
    left_at       INTEGER,
    close_reason  TEXT
);

CREATE INDEX IF NOT EXISTS idx_map_sessions_map ON map_sessions (map_name);
)sql";
}  // namespace

const std::string_view kSchemaSql = kSchemaText;

// Columns that an existing table may lack. Keep the entries of one table together: migrate reads
// the table's columns again whenever the table name changes, and a second look at match_players
// would find crosshair_samples already added and cancel the backfill. Each declaration has to
// agree with kSchemaText, so that migrated and fresh databases look alike. SQLite accepts a NOT
// NULL column in ALTER TABLE only with a default other than NULL; here it gives old rows 0.
const AddedColumn kAddedColumns[14] = {
    {"match_players", "clutch_1v1_att", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "clutch_1v2_att", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "clutch_1v3_att", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "clutch_1v4_att", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "clutch_1v5_att", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "clutch_1v1_won", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "clutch_1v2_won", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "clutch_1v3_won", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "clutch_1v4_won", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "clutch_1v5_won", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "crosshair_deg_sum", "REAL NOT NULL DEFAULT 0"},
    {"match_players", "crosshair_samples", "INTEGER NOT NULL DEFAULT 0"},
    {"match_players", "wallbang_kills", "INTEGER NOT NULL DEFAULT 0"},
    {"users", "is_bot", "INTEGER NOT NULL DEFAULT 0"},
};

// The static constexpr value is computed while compiling, so calls do not scan the text at run
// time and the result changes only with a new build.
u32 schema_fingerprint() {
  static constexpr u32 kFingerprint = schema_fingerprint_of(kSchemaText);
  return kFingerprint;
}

namespace {

// The column names of a table; empty when the table does not exist.
std::expected<std::set<std::string>, std::string> table_columns(sql::Connection& connection,
                                                                std::string_view table) {
  auto statement = connection.prepare("SELECT name FROM pragma_table_info(?1)");
  if (!statement) return std::unexpected(failed("stats: table_info prepare failed", statement.error()));
  if (auto bound = statement->bind(1, table); !bound) {
    return std::unexpected(failed("stats: table_info query failed", bound.error()));
  }
  std::set<std::string> columns;
  while (true) {
    auto row = statement->step();
    if (!row) return std::unexpected(failed("stats: table_info row failed", row.error()));
    if (!*row) break;
    columns.insert(statement->column_text(0));
  }
  return columns;
}

// The sqlite_ names are SQLite's own bookkeeping tables and indexes and do not count as content.
// The answer only chooses the log messages in prepare_schema; migrate finds out for itself which
// tables exist.
std::expected<bool, std::string> has_user_tables(sql::Connection& connection) {
  auto statement =
      connection.prepare("SELECT EXISTS(SELECT 1 FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%')");
  if (!statement) return std::unexpected(failed("stats: reading user_version failed", statement.error()));
  auto row = statement->step();
  if (!row) return std::unexpected(failed("stats: reading user_version failed", row.error()));
  return *row && statement->column_i64(0) != 0;
}

// Adds the missing columns of the tables that exist; answers whether match_players existed
// without crosshair_samples (its rows then need the backfill).
std::expected<bool, std::string> migrate(sql::Connection& connection) {
  // These carry state from one entry to the next: `columns` describes `current_table` as it stood
  // when it was looked up, and is not updated after an ALTER. A column listed twice would
  // therefore be added twice, and SQLite refuses the second.
  std::string current_table;
  std::set<std::string> columns;
  bool needs_backfill = false;
  for (const AddedColumn& added : kAddedColumns) {
    if (added.table != current_table) {
      current_table = added.table;
      auto found = table_columns(connection, added.table);
      if (!found) return std::unexpected(found.error());
      columns = std::move(*found);
      if (added.table == "match_players" && !columns.empty()) {
        // Decided before the loop adds crosshair_samples, as afterwards the old layout could no
        // longer be told from the new one. A missing match_players leaves the answer false: a new
        // table has no rows to fill.
        needs_backfill = !columns.contains("crosshair_samples");
      }
    }
    // A missing table is skipped, because the schema text later creates it with all its columns;
    // an ALTER on it would fail. The std::string is made because the set's default comparison
    // takes no string_view key.
    if (columns.empty() || columns.contains(std::string(added.column))) continue;
    // Fixed names of the program, never outside input.
    auto altered = connection.execute_batch(
        fmt::format("ALTER TABLE {} ADD COLUMN {} {}", added.table, added.column, added.declaration));
    if (!altered) {
      return std::unexpected(fmt::format("stats: adding column {} failed: {}", added.column,
                                         altered.error().to_string()));
    }
  }
  return needs_backfill;
}

// Rebuilds the new figures of every stored player line from its older columns. All rows are read
// into memory first and updated afterwards, because SQLite does not promise whether a running
// SELECT sees rows changed under it. Memory use grows with the whole table, weapon_stats texts
// included.
std::expected<usize, std::string> backfill_new_stats(sql::Connection& connection) {
  auto select = connection.prepare(
      "SELECT match_id, user_id, kills, headshots, damage_dealt, clutch_attempts, clutch_wins, "
      "preaim_deg_sum, preaim_samples, rounds_played, weapon_stats FROM match_players");
  if (!select) return std::unexpected(failed("stats: backfill select prepare failed", select.error()));
  std::vector<BackfillInput> rows;
  while (true) {
    auto row = select->step();
    if (!row) return std::unexpected(failed("stats: backfill row failed", row.error()));
    if (!*row) break;
    BackfillInput in;
    // Columns are numbered from 0 in the order of the SELECT list, so changing that list means
    // renumbering these reads. Bound parameters, in contrast, count from 1.
    in.match_id = select->column_i64(0);
    in.user_id = select->column_i64(1);
    in.kills = select->column_u32(2);
    in.headshots = select->column_u32(3);
    in.damage_dealt = select->column_f64(4);
    in.clutch_attempts = select->column_u32(5);
    in.clutch_wins = select->column_u32(6);
    in.preaim_deg_sum = select->column_f64(7);
    in.preaim_samples = select->column_u32(8);
    in.rounds_played = select->column_u32(9);
    in.weapon_stats = select->column_text(10);
    rows.push_back(std::move(in));
  }
  // Gives up the finished SELECT, so that no read on match_players is left open when the updates
  // begin.
  select = sql::Statement();

  auto update = connection.prepare(
      "UPDATE match_players SET crosshair_deg_sum = :ch_sum, crosshair_samples = :ch_samples, "
      "wallbang_kills = :wallbang, clutch_1v1_att = :a1, clutch_1v2_att = :a2, clutch_1v3_att = :a3, "
      "clutch_1v4_att = :a4, clutch_1v5_att = :a5, clutch_1v1_won = :w1, clutch_1v2_won = :w2, "
      "clutch_1v3_won = :w3, clutch_1v4_won = :w4, clutch_1v5_won = :w5, weapon_stats = :weapon_stats "
      "WHERE match_id = :match_id AND user_id = :user_id");
  if (!update) return std::unexpected(failed("stats: backfill update failed", update.error()));
  for (const BackfillInput& in : rows) {
    // Each result goes back under match_id and user_id, the table's primary key, so one update
    // touches one row. weapon_stats is both input and output here: the stored text is replaced by
    // the one backfill_row returns.
    const BackfillOutput out = backfill_row(in);
    // The named parameters in the order of the statement text: :ch_sum = 1, ... :user_id = 16.
    sql::Result<void> bound = update->bind_all(out.crosshair_deg_sum, out.crosshair_samples,
                                               out.wallbang_kills, out.clutch_att[0], out.clutch_att[1],
                                               out.clutch_att[2], out.clutch_att[3], out.clutch_att[4],
                                               out.clutch_won[0], out.clutch_won[1], out.clutch_won[2],
                                               out.clutch_won[3], out.clutch_won[4], out.weapon_stats,
                                               in.match_id, in.user_id);
    // run() is skipped when binding failed, and `bound` then still holds that error; otherwise it
    // takes the outcome of the run. The reset comes before the check because SQLite binds no new
    // values to a statement that was stepped and not reset.
    if (bound) bound = update->run();
    update->reset();
    if (!bound) return std::unexpected(failed("stats: backfill update failed", bound.error()));
  }
  return rows.size();
}

}  // namespace

// Run this on an open connection before other code relies on the tables. A failure at any step
// returns before the commit, with a text that names the step, so the new fingerprint is not
// committed and the next start takes the same path again.
std::expected<void, std::string> prepare_schema(sql::Connection& connection, std::string_view path_text) {
  const u32 fingerprint = schema_fingerprint();
  // SQLite reports 0 for a database that was never stamped. A new file whose 0 differs from the
  // fingerprint goes through migrate as well, which finds no tables and changes nothing.
  i64 version = 0;
  {
    // The inner scope ends this statement before the transaction begins; it is stepped just once,
    // so it would otherwise still be an open read.
    auto statement = connection.prepare("PRAGMA user_version");
    if (!statement) return std::unexpected(failed("stats: reading user_version failed", statement.error()));
    auto row = statement->step();
    if (!row) return std::unexpected(failed("stats: reading user_version failed", row.error()));
    if (*row) version = statement->column_i64(0);
  }
  // Asked before the schema text runs: afterwards a new file would hold tables too, and the log
  // could not tell a fresh database from a migrated one.
  auto populated = has_user_tables(connection);
  if (!populated) return std::unexpected(populated.error());
  // Only equality counts, as a fingerprint has no order. Opening the file with a build whose text
  // differs, older or newer, is a mismatch either way: missing columns are added, extra ones stay,
  // and that build's fingerprint is written.
  const bool current = version == static_cast<i64>(fingerprint);

  auto transaction = sql::Transaction::begin(connection);
  if (!transaction) return std::unexpected(failed("stats: begin tx failed", transaction.error()));

  // Columns first: the schema's indexes may name columns an older table lacks.
  bool needs_backfill = false;
  if (!current) {
    if (*populated) {
      torvu::Log::info(fmt::format("stats: schema changed — migrating {} in place (data preserved)", path_text));
    }
    auto migrated = migrate(connection);
    if (!migrated) return std::unexpected(migrated.error());
    needs_backfill = *migrated;
  }
  // Runs even when the fingerprint matches, which brings back a table or index that was dropped by
  // hand.
  if (auto applied = connection.execute_batch(kSchemaSql); !applied) {
    return std::unexpected(failed("stats: applying schema failed", applied.error()));
  }
  // Has to follow migrate, since the UPDATE names the columns that migrate adds. It is still
  // inside the transaction, so a failure halfway does not commit some rows filled and others not.
  if (needs_backfill) {
    auto count = backfill_new_stats(connection);
    if (!count) return std::unexpected(count.error());
    torvu::Log::info(fmt::format("stats: backfilled {} historical match_players rows with new-stat data", *count));
  }
  // Stamped after the other steps: user_version is part of the database file, so SQLite commits or
  // drops it together with them.
  if (!current) {
    // Written into the text: PRAGMA takes no parameters, and the value is the program's own.
    if (auto stamped = connection.execute_batch(fmt::format("PRAGMA user_version = {}", fingerprint)); !stamped) {
      return std::unexpected(failed("stats: stamping schema fingerprint failed", stamped.error()));
    }
  }
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(failed("stats: commit failed", committed.error()));
  }
  // Logged after the commit, so the line stands only for a database that was really created; the
  // migration message above, by contrast, announces work that may yet fail.
  if (!current && !*populated) torvu::Log::info(fmt::format("stats: initialized fresh DB at {}", path_text));
  return {};
}

}  // namespace varlen::stats
