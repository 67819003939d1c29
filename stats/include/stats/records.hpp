#pragma once

// The records the store answers with. The server copies them into the wire records of the
// protocol (`ModeRank`, `CareerCard`, `WeaponCareer`) field by field.
#include <array>
#include <string>
#include <string_view>

#include "stats/types.hpp"

namespace varlen::stats {

// Mode texts as the store writes them; ratings, ranks and careers never mix modes.
inline constexpr std::string_view kModeComp = "comp";
inline constexpr std::string_view kModeCasual = "casual";

// A player's standing in one mode.
struct RankSummary {
  f32 rating = 1.0f;  // decayed average skill rating; 1.0 without rated matches
  u32 rank = 0;       // 1 + ranked players rated strictly higher; 0 when not ranked
  u32 total = 0;      // ranked players in the mode (the player included when ranked)

  friend bool operator==(const RankSummary&, const RankSummary&) = default;
};

// Everything one player did in one mode. Ratios are 0 when their divisor is 0.
struct CareerSummary {
  u32 matches = 0;
  u32 wins = 0;
  f32 hours = 0.0f;
  f32 preaim_deg = 0.0f;
  f32 reaction_ms = 0.0f;  // off-angle time to damage
  f32 ttd_ms = 0.0f;
  f32 flick_deg = 0.0f;
  f32 accuracy = 0.0f;
  f32 spray_acc = 0.0f;
  f32 head_acc = 0.0f;
  f32 hs_pct = 0.0f;  // a fraction 0..1
  f32 adr = 0.0f;
  f32 kast = 0.0f;  // a fraction 0..1
  f32 kd = 0.0f;    // kills / max(deaths, 1)
  u32 opening_kills = 0;
  u32 opening_deaths = 0;
  u32 clutch_wins = 0;
  u32 clutch_attempts = 0;
  f32 crosshair_deg = 0.0f;
  std::array<u32, 5> clutch_won_by{};  // 1v1 ... 1v5
  std::array<u32, 5> clutch_att_by{};
  f32 awp_share = 0.0f;
  f32 utility_damage_pr = 0.0f;
  f32 flash_assists_pr = 0.0f;
  f32 trade_kills_pr = 0.0f;
  f32 trade_deaths_pr = 0.0f;
  f32 kill_isolation = 0.0f;
  f32 deagle_share = 0.0f;
  f32 smg_share = 0.0f;
  f32 shotgun_share = 0.0f;
  f32 bait_share = 0.0f;

  friend bool operator==(const CareerSummary&, const CareerSummary&) = default;
};

// One weapon's career line.
struct WeaponAgg {
  u32 kills = 0;
  f32 damage = 0.0f;
  u32 shots = 0;
  u32 hits = 0;
  u32 headshots = 0;
  u8 weapon_id = 0;

  friend bool operator==(const WeaponAgg&, const WeaponAgg&) = default;
};

// How often a map was offered in map votes and picked on their ballots.
struct MapVoteStats {
  std::string map_name;
  u32 times_offered = 0;
  u32 times_picked = 0;

  friend bool operator==(const MapVoteStats&, const MapVoteStats&) = default;
};

// Why a player reports another; stored as "cheat" and "toxic".
enum class ReportReason : u8 { Cheat = 0, Toxic = 1 };

// Bits of a reporter's marks against one target.
inline constexpr u8 kReportMaskCheat = 1;
inline constexpr u8 kReportMaskToxic = 2;

struct ReportVerdict {
  u32 reporters = 0;  // distinct active reporters of this reason against the target, last 7 days
  u8 mask = 0;        // the reporter's current marks against the target
  bool target_banned = false;    // this report banned the target for sustained toxicity
  bool reporter_banned = false;  // this report banned the reporter for report abuse

  friend bool operator==(const ReportVerdict&, const ReportVerdict&) = default;
};

struct KickVoteVerdict {
  u32 targets = 0;  // distinct targets this voter kick-voted in the last 7 days
  bool voter_banned = false;

  friend bool operator==(const KickVoteVerdict&, const KickVoteVerdict&) = default;
};

// One ban written by the end-of-match checks.
struct AutoBan {
  std::string client_id;
  std::string name;
  std::string reason;       // the repeat-abandon text, or the bare rage verdict
  bool moderation = false;  // true: repeat abandon; false: statistical cheating

  friend bool operator==(const AutoBan&, const AutoBan&) = default;
};

// The identity a joining machine plays under. The store never moves a player to another client
// id on the strength of a MAC address the client itself reports: `client_id` is always the one
// the player sent, and `same_machine_as` only tells the server (for its logs and moderation)
// which other identity was last seen with that MAC.
struct IdentityResolution {
  std::string client_id;
  std::string same_machine_as;  // empty when no other identity shares the MAC

  friend bool operator==(const IdentityResolution&, const IdentityResolution&) = default;
};

}  // namespace varlen::stats
