/*
 * Ties SQLite's statements, connections and transactions to C++ objects and turns its result codes
 * into `DbError` values. A Connection opens the database and prepares statements; those it caches
 * are lent out through a StatementLease, whose end resets them for the next user. Transaction and
 * StatementLease hold plain pointers into the Connection, so it must outlive both, and a
 * Transaction also needs it to stay where it is in memory.
 */
#include "sqlite.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace varlen::stats::sql {

namespace {

// With a connection, `code` is ignored and the details of its latest failure are read, so this
// must run before another SQLite call on that connection replaces them.
DbError error_of(sqlite3* db, int code) {
  if (db == nullptr) return DbError{code, sqlite3_errstr(code)};
  return DbError{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

}  // namespace

// ---- Statement -----------------------------------------------------------------------------------

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this check a self-move would finalise the statement and then keep the dead pointer.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

DbError Statement::last_error() const { return error_of(sqlite3_db_handle(stmt_), SQLITE_ERROR); }

Result<void> Statement::bind(int index, i64 value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return std::unexpected(last_error());
  return {};
}

Result<void> Statement::bind(int index, f64 value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) return std::unexpected(last_error());
  return {};
}

Result<void> Statement::bind(int index, std::string_view text) {
  // SQLite takes the length as an int: a text of 2^31 bytes would turn into a negative length,
  // which means "read up to the terminator".
  if (text.size() > static_cast<usize>(std::numeric_limits<int>::max())) {
    return std::unexpected(DbError{SQLITE_TOOBIG, "string or blob too big"});
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need only live until this call
  // returns.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
      SQLITE_OK) {
    return std::unexpected(last_error());
  }
  return {};
}

Result<void> Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return std::unexpected(last_error());
  return {};
}

int Statement::parameter_index(const char* name) const { return sqlite3_bind_parameter_index(stmt_, name); }

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(last_error());
}

// Rows on the way are skipped, because a statement has finished its work only once a step reports
// done.
Result<void> Statement::run() {
  while (true) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

void Statement::reset() {
  // The result is ignored: it only repeats an error that step() has already returned. Resetting
  // also ends a read whose remaining rows were never fetched. It leaves the bindings alone, hence
  // the second call.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

i64 Statement::column_i64(int column) const { return sqlite3_column_int64(stmt_, column); }

f64 Statement::column_f64(int column) const { return sqlite3_column_double(stmt_, column); }

u32 Statement::column_u32(int column) const {
  const i64 value = sqlite3_column_int64(stmt_, column);
  // -5 reads as 0 and 5000000000 as 4294967295; a NULL column arrives as 0.
  return static_cast<u32>(std::clamp<i64>(value, 0, std::numeric_limits<u32>::max()));
}

std::string Statement::column_text(int column) const {
  // The text is fetched before its size, since fetching may convert the value and change its
  // length. NULL gives an empty string, so is_null() is needed to tell the two apart.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<usize>(sqlite3_column_bytes(stmt_, column)));
}

// ---- Connection ----------------------------------------------------------------------------------

Result<Connection> Connection::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails; the message is read from it
    // first, then it has to be closed.
    DbError error = error_of(db, rc);
    sqlite3_close_v2(db);
    return std::unexpected(std::move(error));
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() { close(); }

// Statements from prepare() are not in the cache; if one is still alive, sqlite3_close_v2 puts off
// the real close until it is finalised.
void Connection::close() {
  cache_.clear();  // statements first: a connection with live statements does not close
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

DbError Connection::last_error() const { return error_of(db_, SQLITE_ERROR); }

Result<void> Connection::execute_batch(std::string_view sql) {
  // sqlite3_exec wants a terminated text.
  const std::string text(sql);
  char* message = nullptr;
  // Stops at the first statement that fails; earlier ones keep their effect unless a transaction
  // encloses them. Result rows are discarded.
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    DbError error{sqlite3_extended_errcode(db_), message != nullptr ? message : sqlite3_errstr(rc)};
    sqlite3_free(message);
    return std::unexpected(std::move(error));
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &stmt, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(error_of(db_, rc));
  // Text that is blank or only a comment compiles without error to no statement at all.
  if (stmt == nullptr) return std::unexpected(DbError{SQLITE_MISUSE, "empty statement text"});
  return Statement(stmt);
}

// The key is the exact text. Leases of one text share one statement, so the first must end before
// the next begins. A failed prepare leaves no entry and is tried again next time.
Result<StatementLease> Connection::cached(std::string_view sql) {
  auto found = cache_.find(std::string(sql));
  if (found == cache_.end()) {
    auto prepared = prepare(sql);
    if (!prepared) return std::unexpected(prepared.error());
    found = cache_.emplace(std::string(sql), std::make_unique<Statement>(std::move(*prepared))).first;
  }
  return StatementLease(found->second.get());
}

i64 Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

i64 Connection::changes() const { return sqlite3_changes64(db_); }

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

// ---- Transaction ---------------------------------------------------------------------------------

Result<Transaction> Transaction::begin(Connection& connection) {
  auto begun = connection.execute_batch("BEGIN DEFERRED");
  if (!begun) return std::unexpected(begun.error());
  return Transaction(&connection);
}

Transaction::~Transaction() {
  // SQLite rolls back by itself after some errors, such as a full disk, and a second ROLLBACK
  // would then fail.
  if (connection_ != nullptr && connection_->in_transaction()) {
    (void)connection_->execute_batch("ROLLBACK");
  }
}

Result<void> Transaction::commit() {
  // Cleared first so that the destructor leaves the transaction alone; commit() may therefore be
  // called only once.
  Connection* connection = std::exchange(connection_, nullptr);
  auto committed = connection->execute_batch("COMMIT");
  // A COMMIT refused because the database is busy leaves the transaction open. The caller still
  // gets the COMMIT's error.
  if (!committed && connection->in_transaction()) (void)connection->execute_batch("ROLLBACK");
  return committed;
}

}  // namespace varlen::stats::sql
