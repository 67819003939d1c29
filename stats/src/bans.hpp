#pragma once

// Bans by identity and by machine, flags (a review queue, never enforced), identity by machine
// and the administrator's suspicion listing.
#include <string>

#include "stats_db.hpp"

namespace varlen::stats {

inline constexpr i64 kSuspicionWindowSecs = 1'209'600;  // 14 days
inline constexpr i64 kSuspicionRows = 25;

Fallible<bool> user_has_ban(StatsDb& db, i64 user_id);
// Bans with the user's stored name and last MAC; does not look for an earlier ban.
Fallible<void> ban_user(StatsDb& db, i64 user_id, std::string_view reason);
Fallible<bool> has_recent_flag(StatsDb& db, i64 user_id, std::string_view kind, i64 since);
Fallible<void> insert_flag(StatsDb& db, i64 user_id, std::string_view kind, std::string_view detail);

Fallible<void> ban_player(StatsDb& db, const Request::BanPlayer& request);
Fallible<bool> check_ban(StatsDb& db, std::string_view client_id, std::string_view mac);
Fallible<IdentityResolution> resolve_identity(StatsDb& db, std::string_view client_id, std::string_view mac);
// `target` is a user id when it is a decimal 64-bit number, else a name (ASCII case ignored).
Fallible<u32> unban_user(StatsDb& db, std::string_view target);
Fallible<std::string> suspicion_report(StatsDb& db);

// A decimal signed 64-bit number with an optional sign and nothing else.
std::optional<i64> parse_user_id(std::string_view text);

}  // namespace varlen::stats
