/*
 * Checks what opening the store does to the database file, by the fingerprint in SQLite's
 * user_version and the tables already there: create, leave alone, migrate in place or refuse. Most
 * tests prepare the file through a DbReader, open and close the store in an inner block, then read
 * the tables through a new DbReader. A LogCapture is created after the preparing steps, since it
 * only sees what is logged from its construction on.
 */
#include "schema.hpp"

#include <gtest/gtest.h>

#include <map>

#include "stats_test_support.hpp"

namespace varlen::stats {
namespace {

using testing::DbReader;
using testing::LogCapture;
using testing::StoreFixture;

// Has to differ from schema_fingerprint(), or opening takes the equal-fingerprint path and
// migrates nothing.
constexpr i64 kOlderFingerprint = 12345;

struct SchemaTest : StoreFixture {
  // The database as an earlier program left it: the current tables without the columns the
  // migration adds, stamped with another fingerprint.
  void write_pre_migration_database(i64 user_version) {
    // The order matters: kSchemaSql creates the current tables, each entry of kAddedColumns is
    // then dropped again, and the stamp comes last. A column newly listed in kAddedColumns is thus
    // missing here without a change to this helper.
    DbReader db(path);
    db.execute(kSchemaSql);
    for (const AddedColumn& added : kAddedColumns) {
      db.execute("ALTER TABLE " + std::string(added.table) + " DROP COLUMN " + std::string(added.column));
    }
    db.execute("PRAGMA user_version = " + std::to_string(user_version));
  }

  // One match line with every column 0 or '' except the given ones.
  static void insert_old_line(DbReader& db, const std::map<std::string, std::string>& values) {
    // The column list is read from the table itself, so the helper fits whichever columns the file
    // has at that moment. The given values are spliced in as SQL literals: a text needs its own
    // quotes, as in "'not json'", and a key that names no column is silently ignored.
    std::string names;
    std::string literals;
    for (const std::string& line : db.rows("SELECT name, type FROM pragma_table_info('match_players')")) {
      // rows() joins columns with '|', so a line reads "weapon_stats|TEXT": the name ends at the
      // bar and the type is the tail.
      const std::string name = line.substr(0, line.find('|'));
      const bool text = line.ends_with("TEXT");
      if (!names.empty()) {
        names += ", ";
        literals += ", ";
      }
      names += name;
      const auto given = values.find(name);
      literals += given != values.end() ? given->second : (text ? "''" : "0");
    }
    db.execute("INSERT INTO match_players (" + names + ") VALUES (" + literals + ")");
  }

  i64 user_version() {
    DbReader db(path);
    return db.integer("PRAGMA user_version");
  }
};

// The fold takes the low 32 bits of the hash as a signed number and drops the sign: 0x100000000 -
// 0x84222325 = 0x7BDDDCDB. SQLite keeps user_version as a signed 32-bit value, and an unstamped
// file reads 0, so the range 1 to 0x7fffffff survives storage and stays distinct from "never
// stamped".
TEST(SchemaFingerprint, FoldsFnv1aIntoAPositiveUserVersion) {
  // FNV-1a 64 of "" ends in 0x84222325 and of "a" in 0x8601ec8c: both negative as i32.
  EXPECT_EQ(schema_fingerprint_of(""), 0x7BDDDCDBu);
  EXPECT_EQ(schema_fingerprint_of("a"), 0x79FE1374u);
  EXPECT_EQ(schema_fingerprint(), schema_fingerprint_of(kSchemaSql));
  EXPECT_GE(schema_fingerprint(), 1u);
  EXPECT_LE(schema_fingerprint(), 0x7fffffffu);
}

TEST_F(SchemaTest, FreshFileGetsEveryTableAndIndexAndTheFingerprint) {
  LogCapture log;
  { auto db = open_db(); }
  DbReader db(path);
  // The NOT LIKE filter leaves out SQLite's internal tables, such as the sqlite_sequence that
  // AUTOINCREMENT brings.
  EXPECT_EQ(db.rows("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
            (std::vector<std::string>{"bans", "flags", "kick_votes", "map_sessions", "map_vote_casts",
                                      "map_vote_options", "map_votes", "match_players", "matches", "reports",
                                      "users"}));
  EXPECT_EQ(db.rows("SELECT name FROM sqlite_schema WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name"),
            (std::vector<std::string>{"idx_bans_mac", "idx_bans_user", "idx_flags_user", "idx_kick_votes_voter",
                                      "idx_map_sessions_map", "idx_match_players_user", "idx_reports_target"}));
  EXPECT_EQ(db.integer("PRAGMA user_version"), schema_fingerprint());
  // WAL mode is recorded in the file, so a second connection reports it too.
  EXPECT_EQ(db.rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_TRUE(log.contains("stats: initialized fresh DB at " + path.string()));
  EXPECT_FALSE(log.contains("migrating"));
}

TEST_F(SchemaTest, MatchPlayersColumnsFollowTheRecord) {
  { auto db = open_db(); }
  DbReader db(path);
  // The two keys come first and are not among the columns visit_columns yields, yet
  // kMatchPlayerColumnCount includes them. The comparison is by position, so a field moved in the
  // record without the same move in the schema fails here.
  std::vector<std::string> expected{"match_id", "user_id"};
  const MatchPlayerRow row;
  visit_columns(row, [&](std::string_view column, const auto&) { expected.emplace_back(column); });
  EXPECT_EQ(expected.size(), kMatchPlayerColumnCount);
  EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info('match_players')"), expected);
}

TEST_F(SchemaTest, EqualFingerprintRunsNoMigration) {
  { auto db = open_db(); }
  {
    DbReader db(path);
    db.execute("INSERT INTO users (client_id, name, first_seen, last_seen) VALUES ('c', 'n', 1, 1)");
  }
  LogCapture log;
  { auto db = open_db(); }
  EXPECT_FALSE(log.contains("migrating"));
  EXPECT_FALSE(log.contains("initialized"));
  DbReader db(path);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM users"), 1);
  EXPECT_EQ(db.integer("PRAGMA user_version"), schema_fingerprint());
}

TEST_F(SchemaTest, ChangedFingerprintWithEveryColumnOnlyStampsAndRecreatesMissingTables) {
  { auto db = open_db(); }
  {
    DbReader db(path);
    // Dropping the table also drops its index, which is why the count below expects 2 objects to
    // be back. The number is kOlderFingerprint written out inside the SQL text.
    db.execute("PRAGMA user_version = 12345; DROP TABLE map_sessions;");
  }
  LogCapture log;
  { auto db = open_db(); }
  EXPECT_TRUE(log.contains("stats: schema changed — migrating " + path.string() + " in place (data preserved)"));
  EXPECT_FALSE(log.contains("backfilled"));
  DbReader db(path);
  EXPECT_EQ(db.integer("PRAGMA user_version"), schema_fingerprint());
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sqlite_schema WHERE name IN ('map_sessions', 'idx_map_sessions_map')"), 2);
}

TEST_F(SchemaTest, PreMigrationDatabaseGainsColumnsAndItsRowsAreBackfilled) {
  write_pre_migration_database(kOlderFingerprint);
  {
    DbReader db(path);
    db.execute(
        "INSERT INTO users (client_id, name, first_seen, last_seen) VALUES ('c1', 'one', 1, 1);"
        "INSERT INTO matches (map_name, mode, started_at, ended_at, red_score, blue_score, winner)"
        " VALUES ('dust', 'comp', 1, 2, 13, 9, 'Red');");
    db.execute("INSERT INTO users (client_id, name, first_seen, last_seen) VALUES ('c2', 'two', 1, 1);");
    // This line has clutch totals but a weapon_stats text that cannot be parsed. The backfill must
    // keep that text as it is and still fill the other columns.
    insert_old_line(db, {{"match_id", "1"}, {"user_id", "1"}, {"won", "1"}, {"kills", "26"},
                         {"clutch_attempts", "10"}, {"clutch_wins", "3"}, {"weapon_stats", "'not json'"}});
    insert_old_line(db, {{"match_id", "1"},
                         {"user_id", "2"},
                         {"won", "0"},
                         {"kills", "5"},
                         {"damage_dealt", "400"},
                         {"headshots", "2"},
                         {"weapon_stats", "'{\"7\":{\"k\":4,\"h\":10},\"3\":{\"k\":1,\"h\":30}}'"}});
  }
  LogCapture log;
  { auto db = open_db(); }
  EXPECT_TRUE(log.contains("stats: backfilled 2 historical match_players rows with new-stat data"));
  DbReader db(path);
  // The 10 attempts are spread over the 1v1 to 1v5 columns as 4+3+2+1+0 and the 3 wins as
  // 2+1+0+0+0, so both sums match the old totals.
  EXPECT_EQ(db.rows("SELECT crosshair_samples, crosshair_deg_sum, wallbang_kills, clutch_1v1_att, clutch_1v2_att,"
                    " clutch_1v3_att, clutch_1v4_att, clutch_1v5_att, clutch_1v1_won, clutch_1v2_won,"
                    " clutch_1v3_won, clutch_1v4_won, clutch_1v5_won FROM match_players WHERE user_id = 1"),
            std::vector<std::string>{"50|180.0|1|4|3|2|1|0|2|1|0|0|0"});
  // The damage of 400 is shared out by hits: 30 of 40 hits give weapon 3 its 300, 10 of 40 give
  // weapon 7 its 100. The 2 headshots do not follow the hits, as weapon 3 gets none. Keys come
  // back in sorted order, whatever their order in the old text.
  EXPECT_EQ(db.rows("SELECT weapon_stats FROM match_players ORDER BY user_id"),
            (std::vector<std::string>{"not json",
                                      R"({"3":{"d":300,"h":30,"hs":0,"k":1},"7":{"d":100,"h":10,"hs":2,"k":4}})"}));
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pragma_table_info('users') WHERE name = 'is_bot'"), 1);
  EXPECT_EQ(db.integer("PRAGMA user_version"), schema_fingerprint());
}

TEST_F(SchemaTest, UnversionedDatabaseWithTablesIsMigratedNotRefused) {
  {
    DbReader db(path);
    // No user_version is set, so it reads 0 as in a new file; only the existing table tells the
    // two apart. The missing is_bot column must be added with 0 for the kept row.
    db.execute(
        "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, client_id TEXT NOT NULL UNIQUE, email TEXT,"
        " name TEXT NOT NULL, last_mac TEXT NOT NULL DEFAULT '', first_seen INTEGER NOT NULL,"
        " last_seen INTEGER NOT NULL);"
        "INSERT INTO users (client_id, name, first_seen, last_seen) VALUES ('kept', 'k', 1, 1);");
  }
  LogCapture log;
  { auto db = open_db(); }
  EXPECT_TRUE(log.contains("migrating"));
  DbReader db(path);
  EXPECT_EQ(db.rows("SELECT client_id, is_bot FROM users"), std::vector<std::string>{"kept|0"});
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'match_players'"), 1);
  EXPECT_EQ(db.integer("PRAGMA user_version"), schema_fingerprint());
}

TEST_F(SchemaTest, FailedBackfillLeavesTheFileAsItWasAndIsRepeatedNextStart) {
  write_pre_migration_database(kOlderFingerprint);
  {
    DbReader db(path);
    db.execute(
        "INSERT INTO users (client_id, name, first_seen, last_seen) VALUES ('c1', 'one', 1, 1);"
        "INSERT INTO matches (map_name, mode, started_at, ended_at, red_score, blue_score, winner)"
        " VALUES ('dust', 'comp', 1, 2, 13, 9, 'Red');");
    insert_old_line(db, {{"match_id", "1"}, {"user_id", "1"}, {"clutch_attempts", "10"}});
    // The trigger lets the insert above through but aborts the first UPDATE, so the migration
    // fails after it has begun. It is stored in the file and has to be dropped before the retry.
    db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON match_players BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
  // Called directly because open_db() aborts the test program when opening fails.
  auto refused = StatsDb::open(options());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "stats: backfill update failed: refused");
  {
    DbReader db(path);
    // The added columns and the stamp must be undone together. If the new fingerprint stayed
    // behind, the next start would see an equal one and never repeat the backfill.
    EXPECT_EQ(db.integer("PRAGMA user_version"), kOlderFingerprint);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM pragma_table_info('match_players') WHERE name = 'crosshair_samples'"), 0);
    db.execute("DROP TRIGGER refuse");
  }
  { auto db = open_db(); }
  DbReader db(path);
  // The same 50 samples as for the player with 26 kills above, though this line has 0, and again 4
  // of 10 attempts in the 1v1 column.
  EXPECT_EQ(db.rows("SELECT crosshair_samples, clutch_1v1_att FROM match_players"), std::vector<std::string>{"50|4"});
  EXPECT_EQ(db.integer("PRAGMA user_version"), schema_fingerprint());
}

TEST_F(SchemaTest, AFileThatIsNotADatabaseIsAnErrorNotACrash) {
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The file must have content: SQLite treats an empty one as a new database. It also reads the
    // header only when first needed, so the error surfaces at the WAL step and not at the open
    // itself.
    const std::string text(4096, 'x');
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  auto opened = StatsDb::open(options());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "stats: enabling WAL failed: file is not a database");
}

}  // namespace
}  // namespace varlen::stats
