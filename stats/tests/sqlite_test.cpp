/*
 * Tests the SQLite wrapper on a one-table database in a temporary folder: reuse of cached
 * statements, rollback, error texts and saturating reads.
 */
#include "sqlite.hpp"

#include <gtest/gtest.h>

#include "stats_test_support.hpp"

namespace varlen::stats::sql {
namespace {

struct SqliteTest : ::testing::Test {
  // Declared before the connection, so the folder exists when the file is opened and is removed
  // only after the connection has closed.
  stats::testing::TempFolder folder;
  Connection db = [&] {
    auto opened = Connection::open(folder.path() / "t.sqlite");
    EXPECT_TRUE(opened);
    return std::move(*opened);
  }();

  void SetUp() override { ASSERT_TRUE(db.execute_batch("CREATE TABLE t (x INTEGER, s TEXT)")); }
  i64 count() {
    auto statement = db.cached("SELECT COUNT(*) FROM t");
    EXPECT_TRUE(statement && (*statement)->step());
    return (*statement)->column_i64(0);
  }
};

TEST_F(SqliteTest, ACachedStatementIsPreparedOnceAndResetAfterEachUse) {
  for (i64 i = 0; i < 3; ++i) {
    auto insert = db.cached("INSERT INTO t (x, s) VALUES (?1, ?2)");
    ASSERT_TRUE(insert);
    ASSERT_TRUE((*insert)->bind_all(i, "v"));
    ASSERT_TRUE((*insert)->run());
  }
  EXPECT_EQ(count(), 3);
  auto again = db.cached("INSERT INTO t (x, s) VALUES (?1, ?2)");
  auto first = db.cached("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(again && first);
  // Bindings were cleared: a fresh use without values inserts NULLs.
  ASSERT_TRUE((*again)->run());
  // The three loop rows hold 'v', so only the unbound insert matches. Had the last bindings
  // survived, it would have stored (2, 'v') and the count would be 0.
  auto nulls = db.prepare("SELECT COUNT(*) FROM t WHERE x IS NULL AND s IS NULL");
  ASSERT_TRUE(nulls && nulls->step());
  EXPECT_EQ(nulls->column_i64(0), 1);
}

TEST_F(SqliteTest, ATransactionNotCommittedIsRolledBack) {
  {
    // Leaving the block without commit() is what rolls back. The second begin needs that to have
    // happened, since SQLite does not nest BEGIN.
    auto transaction = Transaction::begin(db);
    ASSERT_TRUE(transaction);
    ASSERT_TRUE(db.execute_batch("INSERT INTO t VALUES (1, 'a')"));
    EXPECT_TRUE(db.in_transaction());
  }
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(count(), 0);
  auto transaction = Transaction::begin(db);
  ASSERT_TRUE(transaction);
  ASSERT_TRUE(db.execute_batch("INSERT INTO t VALUES (1, 'a')"));
  ASSERT_TRUE(transaction->commit());
  EXPECT_EQ(count(), 1);
}

TEST_F(SqliteTest, ErrorsCarrySqlitesMessage) {
  // SQLite resolves column names while preparing, so the error comes before a step.
  auto bad = db.prepare("SELECT nope FROM t");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "no such column: nope");
  EXPECT_EQ(failed("stats: x failed", bad.error()), "stats: x failed: no such column: nope");
}

TEST_F(SqliteTest, CountsReadSaturatedIntoU32) {
  // One value below the u32 range, one just above it (2^32) and one inside. A plain cast would
  // give 4294967291 and 0 for the first two.
  auto read = db.prepare("SELECT -5, 4294967296, 7");
  ASSERT_TRUE(read && read->step());
  EXPECT_EQ(read->column_u32(0), 0u);
  EXPECT_EQ(read->column_u32(1), 4294967295u);
  EXPECT_EQ(read->column_u32(2), 7u);
}

}  // namespace
}  // namespace varlen::stats::sql
