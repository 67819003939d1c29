#pragma once

// A thin RAII layer over SQLite's C API, for the store thread only. Statements are prepared
// once per connection and kept; values are always bound as parameters. Every failure is a
// `DbError` carrying SQLite's own message, so callers can add the context of the statement.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "stats/types.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace varlen::stats::sql {

struct DbError {
  int code = 0;  // SQLite's extended result code, 0 for errors of this layer
  std::string message;

  std::string to_string() const { return message; }
};

template <class T>
using Result = std::expected<T, DbError>;

// One prepared statement. Moves only; finalised on destruction.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameter indexes are 1-based, as in the statement text ("?1", ":name").
  Result<void> bind(int index, i64 value);
  Result<void> bind(int index, f64 value);
  Result<void> bind(int index, std::string_view text);
  Result<void> bind_null(int index);
  Result<void> bind(int index, u32 value) { return bind(index, static_cast<i64>(value)); }
  Result<void> bind(int index, int value) { return bind(index, static_cast<i64>(value)); }
  Result<void> bind(int index, bool value) { return bind(index, static_cast<i64>(value ? 1 : 0)); }
  Result<void> bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Result<void> bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  // 0 when the statement has no parameter of that name (":name").
  int parameter_index(const char* name) const;
  int parameter_count() const;

  // Binds the values to ?1, ?2, ... in order.
  template <class... Args>
  Result<void> bind_all(const Args&... args) {
    int index = 0;
    Result<void> result;
    [[maybe_unused]] auto bind_next = [&](const auto& value) {
      if (result) result = bind(++index, value);
    };
    (bind_next(args), ...);
    return result;
  }

  // true: a row is ready; false: the statement is done.
  Result<bool> step();
  // Runs a statement that returns no row of interest to its end.
  Result<void> run();
  // Back to the start, with every binding cleared.
  void reset();

  int column_count() const;
  bool is_null(int column) const;
  i64 column_i64(int column) const;
  f64 column_f64(int column) const;
  // Counts are read saturated into 0 ... 4294967295.
  u32 column_u32(int column) const;
  std::string column_text(int column) const;

  DbError last_error() const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A cached statement lent out for one use; reset (bindings cleared) when the lease ends.
class StatementLease {
 public:
  explicit StatementLease(Statement* statement) : statement_(statement) {}
  StatementLease(StatementLease&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
  StatementLease& operator=(StatementLease&&) = delete;
  StatementLease(const StatementLease&) = delete;
  ~StatementLease() {
    if (statement_ != nullptr) statement_->reset();
  }
  Statement* operator->() const { return statement_; }
  Statement& operator*() const { return *statement_; }

 private:
  Statement* statement_;
};

class Connection {
 public:
  // Read-write, created when missing, URI file names accepted, without SQLite's own mutex (one
  // thread uses the connection).
  static Result<Connection> open(const std::filesystem::path& path);

  Connection() = default;
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  bool is_open() const { return db_ != nullptr; }

  // Runs a batch of statements (fixed texts of the program only).
  Result<void> execute_batch(std::string_view sql);
  // The statement for this text, prepared on first use and kept.
  Result<StatementLease> cached(std::string_view sql);
  // A statement of its own, for texts run once.
  Result<Statement> prepare(std::string_view sql);

  i64 last_insert_rowid() const;
  i64 changes() const;
  bool in_transaction() const;
  DbError last_error() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  void close();

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

// A deferred transaction, rolled back unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& connection);
  Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  // On failure the transaction is rolled back.
  Result<void> commit();

 private:
  explicit Transaction(Connection* connection) : connection_(connection) {}
  Connection* connection_;
};

}  // namespace varlen::stats::sql

namespace varlen::stats {

// What can fail in the store: the error is the whole message, ready to log.
template <class T>
using Fallible = std::expected<T, std::string>;

// A store failure message: the context naming the statement, ": ", the database's own text.
inline std::string failed(std::string_view context, const sql::DbError& error) {
  return std::string(context) + ": " + error.to_string();
}

}  // namespace varlen::stats
