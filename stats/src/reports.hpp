#pragma once

// Scoreboard reports and kick votes, judged over rolling seven-day windows of their rows: toxic
// reports by enough distinct players ban the target, cheat reports only raise flags, and players
// who report or kick-vote too many others are flagged and then banned.
#include "stats_db.hpp"

namespace varlen::stats {

inline constexpr i64 kReportWindowSecs = 604'800;  // 7 days
inline constexpr u32 kToxicBanCount = 8;
inline constexpr u32 kCheatFlagCount = 5;
inline constexpr u32 kReportAbuseBanTargets = 25;
inline constexpr u32 kReportAbuseFlagTargets = 12;
inline constexpr u32 kKickVoteAbuseBanTargets = 15;
inline constexpr u32 kKickVoteAbuseFlagTargets = 8;
inline constexpr i64 kFlagCooldownSecs = 86'400;

std::string_view report_reason_text(ReportReason reason);

Fallible<ReportVerdict> record_report(StatsDb& db, const Request::RecordReport& request);
// The reporter's marks against the target; 0 (and no user created) when either is unknown.
Fallible<u8> report_mask(StatsDb& db, std::string_view reporter_client_id, std::string_view target_client_id);
Fallible<KickVoteVerdict> record_kick_vote(StatsDb& db, std::string_view voter_client_id,
                                           std::string_view target_client_id);

}  // namespace varlen::stats
