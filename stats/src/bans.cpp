/*
 * Writes and looks up bans and flags, links a player to another account last seen on the same
 * machine, and builds the suspicion listing. The functions share nothing but the StatsDb passed
 * in, and database failures come back as error strings, apart from the name lookup in unban_user,
 * which logs them. A ban row carries both a user id and a MAC: check_ban matches on either, while
 * user_has_ban and unban_user go by the user id. Flags are read back by has_recent_flag and
 * suspicion_report, and check_ban does not consult them.
 */
#include "bans.hpp"

#include <fmt/format.h>

#include <charconv>

#include "torvu-core/log.hpp"

namespace varlen::stats {

namespace {

// The listing goes to the administrator's terminal: a player's name must not carry control
// sequences or line breaks into it.
std::string printable_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    // Where char is signed, a byte such as 0xC3 would be negative and compare below 0x20 without
    // this cast, which would turn accented UTF-8 letters into question marks.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return out;
}

}  // namespace

// EXISTS yields one row with 0 or 1 however many bans there are, so an error here means that the
// query itself failed. A ban under another user id on the same machine is not seen; check_ban
// covers that.
Fallible<bool> user_has_ban(StatsDb& db, i64 user_id) {
  auto exists = db.query_i64("SELECT EXISTS(SELECT 1 FROM bans WHERE user_id = ?1)", "stats: ban lookup failed", user_id);
  if (!exists) return std::unexpected(std::move(exists.error()));
  return *exists != 0;
}

// The name and MAC are copied into the ban row, so a later change of the users row does not alter
// the ban. The copied MAC lets check_ban match other accounts on that machine.
Fallible<void> ban_user(StatsDb& db, i64 user_id, std::string_view reason) {
  constexpr std::string_view kLookup = "stats: ban target lookup failed";
  auto user = db.query("SELECT name, last_mac FROM users WHERE id = ?1", kLookup, user_id);
  if (!user) return std::unexpected(std::move(user.error()));
  auto row = StatsDb::next_row(*user, kLookup);
  if (!row) return std::unexpected(std::move(row.error()));
  // next_row reports a missing row as a result and not as an error, so an unknown user id is
  // turned into an error here, before anything is written.
  if (!*row) return std::unexpected(std::string(kLookup) + ": query returned no rows");
  const std::string name = (*user)->column_text(0);
  const std::string mac = (*user)->column_text(1);
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  if (auto inserted = db.run("INSERT INTO bans (user_id, mac, name, reason, ts) VALUES (?1, ?2, ?3, ?4, ?5)",
                             "stats: bans insert failed", user_id, mac, name, reason, *now);
      !inserted) {
    return inserted;
  }
  torvu::Log::warn(fmt::format("stats: AUTO-BANNED user {} ({}): {}", user_id, name, reason));
  return {};
}

// `since` is in Unix seconds and inclusive: a flag written in exactly that second counts.
// insert_flag does not look for an earlier flag, so a caller that wants no repeats has to ask here
// first.
Fallible<bool> has_recent_flag(StatsDb& db, i64 user_id, std::string_view kind, i64 since) {
  auto exists = db.query_i64("SELECT EXISTS(SELECT 1 FROM flags WHERE user_id = ?1 AND kind = ?2 AND ts >= ?3)",
                             "stats: flag lookup failed", user_id, kind, since);
  if (!exists) return std::unexpected(std::move(exists.error()));
  return *exists != 0;
}

Fallible<void> insert_flag(StatsDb& db, i64 user_id, std::string_view kind, std::string_view detail) {
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  if (auto inserted = db.run("INSERT INTO flags (user_id, kind, detail, ts) VALUES (?1, ?2, ?3, ?4)",
                             "stats: flags insert failed", user_id, kind, detail, *now);
      !inserted) {
    return inserted;
  }
  torvu::Log::warn(fmt::format("stats: FLAG user {} [{}] {}", user_id, kind, detail));
  return {};
}

// Unlike ban_user, this takes the name and MAC from the request and not from the users row. With
// an empty MAC the ban works by identity alone, since check_ban skips empty MACs.
Fallible<void> ban_player(StatsDb& db, const Request::BanPlayer& request) {
  auto user = db.user_id(request.client_id);
  if (!user) return std::unexpected(std::move(user.error()));
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  if (auto inserted = db.run("INSERT INTO bans (user_id, mac, name, reason, ts) VALUES (?1, ?2, ?3, ?4, ?5)",
                             "stats: bans insert failed", *user, request.mac, request.name, request.reason, *now);
      !inserted) {
    return inserted;
  }
  torvu::Log::info(fmt::format("stats: banned user {} ({}, mac '{}')", *user, request.name, request.mac));
  return {};
}

// True when the client id belongs to a banned user, or when the MAC stands in a ban row, whichever
// user that row names. A new client id without a users row fails the join and can match by MAC
// only.
Fallible<bool> check_ban(StatsDb& db, std::string_view client_id, std::string_view mac) {
  // An empty MAC never matches by machine.
  auto banned = db.query_i64(
      "SELECT EXISTS(SELECT 1 FROM bans b JOIN users u ON u.id = b.user_id WHERE u.client_id = ?1)"
      " OR (?2 != '' AND EXISTS(SELECT 1 FROM bans WHERE mac = ?2))",
      "stats: ban query failed", client_id, mac);
  if (!banned) return std::unexpected(std::move(banned.error()));
  return *banned != 0;
}

// The client's own row is excluded, as it would otherwise match itself. When several other
// accounts share the MAC, the one seen last is reported.
Fallible<IdentityResolution> resolve_identity(StatsDb& db, std::string_view client_id, std::string_view mac) {
  IdentityResolution identity{std::string(client_id), {}};
  if (mac.empty()) return identity;
  constexpr std::string_view kContext = "stats: identity resolve query failed";
  auto statement = db.query(
      "SELECT client_id FROM users WHERE last_mac = ?1 AND last_mac != '' AND client_id != ?2"
      " ORDER BY last_seen DESC LIMIT 1",
      kContext, mac, client_id);
  if (!statement) return std::unexpected(std::move(statement.error()));
  auto row = StatsDb::next_row(*statement, kContext);
  if (!row) return std::unexpected(std::move(row.error()));
  if (*row) identity.same_machine_as = (*statement)->column_text(0);
  return identity;
}

std::optional<i64> parse_user_id(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // A digit must follow the sign. Without this check "+-5" would reach from_chars as "-5" and pass
  // as a number.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  // Parsed with its sign, so that the most negative number stays in range.
  const std::string signed_text = (negative ? "-" : "") + std::string(digits);
  i64 value = 0;
  const auto [end, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  // Overflow shows in ec, trailing text as in "12abc" shows in `end`. In both cases unban_user
  // goes on to treat the text as a name.
  if (ec != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

// A target that parses as a number is used as an id without a look into users, so a player named
// "123" has to be unbanned by his id. Ban rows of other users with the same MAC stay.
Fallible<u32> unban_user(StatsDb& db, std::string_view target) {
  std::optional<i64> user = parse_user_id(target);
  if (!user) {
    // A name nobody has, or a lookup that fails, removes nothing.
    auto statement = db.query("SELECT id FROM users WHERE name = ?1 COLLATE NOCASE", "stats: unban lookup failed", target);
    if (!statement) {
      torvu::Log::err(statement.error());
      return u32{0};
    }
    auto row = StatsDb::next_row(*statement, "stats: unban lookup failed");
    if (!row) torvu::Log::err(row.error());
    if (!row || !*row) return u32{0};
    user = (*statement)->column_i64(0);
  }
  if (auto removed = db.run("DELETE FROM bans WHERE user_id = ?1", "stats: unban failed", *user); !removed) {
    return std::unexpected(std::move(removed.error()));
  }
  // changes() describes the latest write on the connection, so it has to be read before another
  // statement writes.
  const auto count = static_cast<u32>(db.connection().changes());
  torvu::Log::info(fmt::format("stats: unbanned user {} ({} ban rows removed)", *user, count));
  return count;
}

Fallible<std::string> suspicion_report(StatsDb& db) {
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  const i64 since = *now - kSuspicionWindowSecs;
  // UNION drops duplicates, so a user both reported and flagged gets one line. Reporters are
  // counted distinct: ten reports by one player count 1. The counts reach back 7 days and skip
  // retracted reports, while the listing reaches back 14, so a user reported ten days ago appears
  // with 0.
  auto statement = db.query(
      "WITH listed AS ("
      " SELECT target_user_id AS user_id FROM reports WHERE ts >= ?2"
      " UNION SELECT user_id FROM flags WHERE ts >= ?2)"
      " SELECT u.id, u.name,"
      " (SELECT COUNT(DISTINCT r.reporter_user_id) FROM reports r WHERE r.target_user_id = u.id"
      "   AND r.reason = 'cheat' AND r.retracted_ts IS NULL AND r.ts >= ?1 - 7 * 24 * 3600) AS cheat7d,"
      " (SELECT COUNT(DISTINCT r.reporter_user_id) FROM reports r WHERE r.target_user_id = u.id"
      "   AND r.reason = 'toxic' AND r.retracted_ts IS NULL AND r.ts >= ?1 - 7 * 24 * 3600) AS toxic7d,"
      " (SELECT GROUP_CONCAT(kind || ':' || n, ' ') FROM"
      "   (SELECT kind, COUNT(*) AS n FROM flags f WHERE f.user_id = u.id AND f.ts >= ?2 GROUP BY kind))"
      " FROM listed JOIN users u ON u.id = listed.user_id"
      " ORDER BY cheat7d DESC, toxic7d DESC LIMIT ?3",
      "stats: suspicion prepare failed", *now, since, kSuspicionRows);
  if (!statement) return std::unexpected(std::move(statement.error()));
  std::string text = "user  name             cheat7d toxic7d flags(kind:count, 14d)\n";
  usize rows = 0;
  while (true) {
    auto row = StatsDb::next_row(*statement, "stats: suspicion row failed");
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    ++rows;
    text += fmt::format("{:<5} {:<16} {:<7} {:<7} {}\n", (*statement)->column_i64(0),
                        printable_name((*statement)->column_text(1)), (*statement)->column_i64(2),
                        (*statement)->column_i64(3), (*statement)->column_text(4));
  }
  if (rows == 0) text += "(no reports or flags in the last 14 days)\n";
  return text;
}

}  // namespace varlen::stats
