/*
 * Stores scoreboard reports and kick votes and turns the rows of the last seven days into bans and
 * flags. A recording call resolves both players, reads the clock once, writes its row and only
 * then counts, so the act being recorded weighs in its own verdict. The counts run over distinct
 * players, so repeating an act against the same player does not bring a penalty closer. Bans are
 * tried before flags, and the first failing step ends the call with its error.
 */
#include "reports.hpp"

#include <fmt/format.h>

#include "bans.hpp"

namespace varlen::stats {

namespace {

// Counts reporters, not rows: three toxic rows from one player and one from another give 2.
// Withdrawn rows drop out here, though they still count against the reporter in record_report.
Fallible<u32> active_report_count(StatsDb& db, i64 target, std::string_view reason, i64 since) {
  auto count = db.query_i64(
      "SELECT COUNT(DISTINCT reporter_user_id) FROM reports"
      " WHERE target_user_id = ?1 AND reason = ?2 AND ts >= ?3 AND retracted_ts IS NULL",
      "stats: report count failed", target, reason, since);
  if (!count) return std::unexpected(std::move(count.error()));
  return static_cast<u32>(*count);
}

// Bit 0: an active cheat report within the window; bit 1: an active toxic one.
constexpr std::string_view kMaskSelect =
    "SELECT EXISTS(SELECT 1 FROM reports WHERE reporter_user_id = ?1 AND target_user_id = ?2"
    " AND reason = 'cheat' AND ts >= ?3 AND retracted_ts IS NULL)"
    " | (EXISTS(SELECT 1 FROM reports WHERE reporter_user_id = ?1 AND target_user_id = ?2"
    " AND reason = 'toxic' AND ts >= ?3 AND retracted_ts IS NULL) << 1)";

// The two EXISTS bits combine to 0 through 3, so the narrowing to u8 loses nothing; a cheat mark
// and a toxic mark together give 1 | (1 << 1) = 3.
Fallible<u8> reporter_mask_for(StatsDb& db, i64 reporter, i64 target, i64 since) {
  auto mask = db.query_i64(kMaskSelect, "stats: reporter mask query failed", reporter, target, since);
  if (!mask) return std::unexpected(std::move(mask.error()));
  return static_cast<u8>(*mask);
}

// Flags `kind` unless the user already got one within the cooldown.
Fallible<void> flag_once_a_day(StatsDb& db, i64 user, std::string_view kind, std::string_view detail, i64 now) {
  // The look back starts one cooldown before `now`, and the kind goes into the lookup, so a
  // report_abuse flag does not hold back a kickvote_abuse one.
  auto recent = has_recent_flag(db, user, kind, now - kFlagCooldownSecs);
  if (!recent) return std::unexpected(std::move(recent.error()));
  if (*recent) return {};
  return insert_flag(db, user, kind, detail);
}

// Bans `user` when it is not banned yet; answers whether this call banned it.
Fallible<bool> ban_unless_banned(StatsDb& db, i64 user, std::string_view reason) {
  auto banned = user_has_ban(db, user);
  if (!banned) return std::unexpected(std::move(banned.error()));
  // False for an existing ban lets a verdict report only the ban made by this very call. It also
  // means that the abuse checks below go on to their flag step for a player who was banned
  // earlier.
  if (*banned) return false;
  if (auto ban = ban_user(db, user, reason); !ban) return std::unexpected(std::move(ban.error()));
  return true;
}

}  // namespace

std::string_view report_reason_text(ReportReason reason) {
  // These words are stored in reports.reason and matched literally in kMaskSelect and in
  // report_mask, so a new wording must change in all three places. A reason other than Toxic is
  // filed as cheat.
  return reason == ReportReason::Toxic ? "toxic" : "cheat";
}

// Files or withdraws one report, as request.active says. Filing can have consequences for both
// sides: for the target by the number of reporters, for the reporter by the number of targets.
Fallible<ReportVerdict> record_report(StatsDb& db, const Request::RecordReport& request) {
  auto reporter = db.user_id(request.reporter_client_id);
  if (!reporter) return std::unexpected(std::move(reporter.error()));
  auto target = db.user_id(request.target_client_id);
  if (!target) return std::unexpected(std::move(target.error()));
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  const i64 since = *now - kReportWindowSecs;
  const std::string_view reason = report_reason_text(request.reason);
  ReportVerdict verdict;

  // A withdrawal returns before the thresholds, so it neither bans nor flags, and it lifts nothing
  // that earlier reports caused. Having no matching row is no error: the update changes nothing
  // and the verdict shows the current state.
  if (!request.active) {
    if (auto retracted = db.run(
            "UPDATE reports SET retracted_ts = ?1 WHERE reporter_user_id = ?2 AND target_user_id = ?3"
            " AND reason = ?4 AND ts >= ?5 AND retracted_ts IS NULL",
            "stats: report retract failed", *now, *reporter, *target, reason, since);
        !retracted) {
      return std::unexpected(std::move(retracted.error()));
    }
    auto reporters = active_report_count(db, *target, reason, since);
    if (!reporters) return std::unexpected(std::move(reporters.error()));
    auto mask = reporter_mask_for(db, *reporter, *target, since);
    if (!mask) return std::unexpected(std::move(mask.error()));
    verdict.reporters = *reporters;
    verdict.mask = *mask;
    return verdict;
  }

  // Within the window a reporter keeps one row per target and reason: filing again refreshes it.
  if (auto reactivated = db.run(
          "UPDATE reports SET retracted_ts = NULL, ts = ?1 WHERE reporter_user_id = ?2 AND target_user_id = ?3"
          " AND reason = ?4 AND ts >= ?5",
          "stats: report reactivate failed", *now, *reporter, *target, reason, since);
      !reactivated) {
    return std::unexpected(std::move(reactivated.error()));
  }
  // changes() tells about the latest write on the connection, so no other write may come between
  // the update and this test. Zero means that there is no row within the window, withdrawn or
  // active; a row older than seven days stays as it was and a new one is added beside it.
  if (db.connection().changes() == 0) {
    if (auto inserted = db.run("INSERT INTO reports (reporter_user_id, target_user_id, reason, ts) VALUES (?1, ?2, ?3, ?4)",
                               "stats: reports insert failed", *reporter, *target, reason, *now);
        !inserted) {
      return std::unexpected(std::move(inserted.error()));
    }
  }
  // Counted after the write: when seven others have an active toxic report, this one makes 8 and
  // reaches kToxicBanCount.
  auto reporters = active_report_count(db, *target, reason, since);
  if (!reporters) return std::unexpected(std::move(reporters.error()));
  verdict.reporters = *reporters;

  if (request.reason == ReportReason::Toxic) {
    if (*reporters >= kToxicBanCount) {
      auto banned = ban_unless_banned(
          db, *target, fmt::format("community: sustained toxicity reports ({} distinct reporters in 7d)", *reporters));
      if (!banned) return std::unexpected(std::move(banned.error()));
      verdict.target_banned = *banned;
    }
  } else if (*reporters >= kCheatFlagCount) {
    // Cheat reports are too easy to game to ban on.
    if (auto flag = flag_once_a_day(db, *target, "cheat_reports",
                                    fmt::format("{} distinct cheat reporters in 7d", *reporters), *now);
        !flag) {
      return std::unexpected(std::move(flag.error()));
    }
  }

  // Withdrawn reports still count: filing and retracting is farming all the same.
  auto targets = db.query_i64("SELECT COUNT(DISTINCT target_user_id) FROM reports WHERE reporter_user_id = ?1 AND ts >= ?2",
                              "stats: reporter-abuse count failed", *reporter, since);
  if (!targets) return std::unexpected(std::move(targets.error()));
  bool reporter_banned = false;
  if (*targets >= kReportAbuseBanTargets) {
    auto banned = ban_unless_banned(
        db, *reporter, fmt::format("community: report abuse ({} distinct targets reported in 7d)", *targets));
    if (!banned) return std::unexpected(std::move(banned.error()));
    reporter_banned = *banned;
  }
  // From 12 to 24 targets the reporter is flagged. At 25 or more this branch is reached only if he
  // was banned before, since a new ban sets reporter_banned.
  if (!reporter_banned && *targets >= kReportAbuseFlagTargets) {
    if (auto flag = flag_once_a_day(db, *reporter, "report_abuse",
                                    fmt::format("{} distinct targets reported in 7d", *targets), *now);
        !flag) {
      return std::unexpected(std::move(flag.error()));
    }
  }
  verdict.reporter_banned = reporter_banned;

  auto mask = reporter_mask_for(db, *reporter, *target, since);
  if (!mask) return std::unexpected(std::move(mask.error()));
  verdict.mask = *mask;
  return verdict;
}

Fallible<u8> report_mask(StatsDb& db, std::string_view reporter_client_id, std::string_view target_client_id) {
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  // Client ids without a user match no report, and asking creates none.
  constexpr std::string_view kByClientIds =
      "WITH pair AS (SELECT (SELECT id FROM users WHERE client_id = ?1) AS reporter,"
      " (SELECT id FROM users WHERE client_id = ?2) AS target)"
      " SELECT EXISTS(SELECT 1 FROM reports, pair WHERE reporter_user_id = pair.reporter"
      " AND target_user_id = pair.target AND reason = 'cheat' AND ts >= ?3 AND retracted_ts IS NULL)"
      " | (EXISTS(SELECT 1 FROM reports, pair WHERE reporter_user_id = pair.reporter"
      " AND target_user_id = pair.target AND reason = 'toxic' AND ts >= ?3 AND retracted_ts IS NULL) << 1)";
  // An unknown client id makes its subselect NULL; a comparison with NULL is not true, so both
  // EXISTS give 0 and the mask is 0.
  auto mask = db.query_i64(kByClientIds, "stats: reporter mask query failed", reporter_client_id, target_client_id,
                           *now - kReportWindowSecs);
  if (!mask) return std::unexpected(std::move(mask.error()));
  return static_cast<u8>(*mask);
}

Fallible<KickVoteVerdict> record_kick_vote(StatsDb& db, std::string_view voter_client_id,
                                           std::string_view target_client_id) {
  auto voter = db.user_id(voter_client_id);
  if (!voter) return std::unexpected(std::move(voter.error()));
  auto target = db.user_id(target_client_id);
  if (!target) return std::unexpected(std::move(target.error()));
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  const i64 since = *now - kReportWindowSecs;

  // A repeated vote within the window adds no row and does not move the window.
  auto repeated = db.query_i64(
      "SELECT EXISTS(SELECT 1 FROM kick_votes WHERE voter_user_id = ?1 AND target_user_id = ?2 AND ts >= ?3)",
      "stats: kick-vote dedup query failed", *voter, *target, since);
  if (!repeated) return std::unexpected(std::move(repeated.error()));
  // The row keeps the time of the first vote, so it leaves the window seven days after that vote
  // however often it is repeated; a vote after that adds a new row.
  if (*repeated == 0) {
    if (auto inserted = db.run("INSERT INTO kick_votes (voter_user_id, target_user_id, ts) VALUES (?1, ?2, ?3)",
                               "stats: kick_votes insert failed", *voter, *target, *now);
        !inserted) {
      return std::unexpected(std::move(inserted.error()));
    }
  }
  auto targets = db.query_i64("SELECT COUNT(DISTINCT target_user_id) FROM kick_votes WHERE voter_user_id = ?1 AND ts >= ?2",
                              "stats: kick-vote abuse count failed", *voter, since);
  if (!targets) return std::unexpected(std::move(targets.error()));

  KickVoteVerdict verdict;
  verdict.targets = static_cast<u32>(*targets);
  // The eighth distinct target brings a flag and the fifteenth a ban. The count includes the vote
  // just stored.
  if (*targets >= kKickVoteAbuseBanTargets) {
    auto banned = ban_unless_banned(
        db, *voter, fmt::format("community: vote-kick abuse ({} distinct targets kick-voted in 7d)", *targets));
    if (!banned) return std::unexpected(std::move(banned.error()));
    verdict.voter_banned = *banned;
  }
  if (!verdict.voter_banned && *targets >= kKickVoteAbuseFlagTargets) {
    if (auto flag = flag_once_a_day(db, *voter, "kickvote_abuse",
                                    fmt::format("{} distinct targets kick-voted in 7d", *targets), *now);
        !flag) {
      return std::unexpected(std::move(flag.error()));
    }
  }
  return verdict;
}

}  // namespace varlen::stats
