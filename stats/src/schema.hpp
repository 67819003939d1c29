#pragma once

// The file format of the statistics database: the schema text, its fingerprint (kept in the
// database's `user_version`) and the start-up procedure that creates, migrates and stamps it.
#include <expected>
#include <string>
#include <string_view>

#include "sqlite.hpp"
#include "stats/types.hpp"

namespace varlen::stats {

// Every statement is idempotent (IF NOT EXISTS), so running the text on an existing database
// adds the tables and indexes it lacks and changes nothing else.
extern const std::string_view kSchemaSql;

// 64-bit FNV-1a over the text, low 32 bits as a signed number, its magnitude; 0 becomes 1.
// `user_version` holds a signed 32-bit number, so the one magnitude beyond it (2^31) is folded
// to 2^31 - 1.
constexpr u32 schema_fingerprint_of(std::string_view text) {
  u64 h = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    h ^= static_cast<u8>(c);
    h *= 0x100000001b3ULL;
  }
  const auto low = static_cast<i32>(static_cast<u32>(h & 0xffffffffULL));
  const i64 widened = low;
  u64 magnitude = static_cast<u64>(widened < 0 ? -widened : widened);
  if (magnitude == 0) magnitude = 1;
  if (magnitude > 0x7fffffffULL) magnitude = 0x7fffffffULL;
  return static_cast<u32>(magnitude);
}

u32 schema_fingerprint();

// A column the migration adds to an existing table when it lacks it.
struct AddedColumn {
  std::string_view table;
  std::string_view column;
  std::string_view declaration;
};
extern const AddedColumn kAddedColumns[14];

// Brings the open database to the current schema and stamps the fingerprint, all in one
// transaction: a failure leaves the file as it was, unstamped, and the next start tries again.
// `path_text` only appears in log lines. The error text is the whole message.
std::expected<void, std::string> prepare_schema(sql::Connection& connection, std::string_view path_text);

}  // namespace varlen::stats
