#pragma once

// A player's statistics profile as it travels from the server to clients and sits in the
// client's local statistics file: career summary, ranks per game mode, per-weapon career lines
// and one player's line of a finished match. Field order is declaration order: the wire order,
// the JSON writing order and the order of the debug text.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/json.hpp"
#include "game/team.hpp"

namespace varlen::game::protocol {

// A player's place in the ranking of one game mode.
struct ModeRank {
  u32 rank = 0;
  u32 total = 0;  // ranked players in the mode

  friend bool operator==(const ModeRank&, const ModeRank&) = default;
  std::string debug() const;
};

struct PlayerRanks {
  ModeRank comp;
  ModeRank casual;

  friend bool operator==(const PlayerRanks&, const PlayerRanks&) = default;
  std::string debug() const;
};

// A player's career summary: 156 bytes on the wire.
struct CareerCard {
  u32 matches = 0;
  u32 wins = 0;
  f32 hours = 0.0f;
  f32 preaim_deg = 0.0f;
  f32 crosshair_deg = 0.0f;  // JSON: 0.0 when missing
  f32 reaction_ms = 0.0f;
  f32 ttd_ms = 0.0f;
  f32 flick_deg = 0.0f;
  f32 accuracy = 0.0f;
  f32 spray_acc = 0.0f;
  f32 head_acc = 0.0f;
  f32 hs_pct = 0.0f;
  f32 adr = 0.0f;
  f32 kast = 0.0f;
  f32 kd = 0.0f;
  u32 opening_kills = 0;
  u32 opening_deaths = 0;
  u32 clutch_wins = 0;
  u32 clutch_attempts = 0;
  // Clutches by situation, one against one to one against five. JSON: zeros when missing.
  std::array<u32, 5> clutch_won_by{};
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

  friend bool operator==(const CareerCard&, const CareerCard&) = default;
  std::string debug() const;
};

// Career figures for one weapon: 21 bytes on the wire.
struct WeaponCareer {
  u8 weapon_id = 0;  // WeaponType index
  u32 kills = 0;
  f32 damage = 0.0f;
  u32 shots = 0;
  u32 hits = 0;
  u32 headshots = 0;

  friend bool operator==(const WeaponCareer&, const WeaponCareer&) = default;
  std::string debug() const;
};

// One player's line of a finished match.
struct MatchStatLine {
  std::string name;
  Team team = Team::Spectator;
  u32 kills = 0;
  u32 deaths = 0;
  u32 assists = 0;
  f32 adr = 0.0f;
  f32 kast = 0.0f;
  f32 hs_pct = 0.0f;
  f32 rating = 0.0f;
  f32 career_rating = 0.0f;
  u32 opening_kills = 0;
  u32 first_deaths = 0;
  u32 clutch_wins = 0;
  u32 triple_kills = 0;
  bool had_ace = false;
  u32 flash_assists = 0;
  u32 enemies_flashed = 0;
  u32 team_flashes = 0;
  f32 utility_damage = 0.0f;

  friend bool operator==(const MatchStatLine&, const MatchStatLine&) = default;
  std::string debug() const;
};

// ---- JSON forms ---------------------------------------------------------------------------------
//
// Each record is an object with its field names as keys, in declaration order when written;
// nested records are nested objects, `[u32; 5]` an array of five numbers, `team` the variant
// name. Reading also takes an array holding the fields in order. A key met twice is an error
// ("duplicate field `rank`"), a key that names no field is skipped whatever its value, and every
// field is required ("missing field `wins`") except `crosshair_deg`, `clutch_won_by` and
// `clutch_att_by` of the career card. A float that was not finite is written as null and reads
// back as NaN.
//
// Defined for ModeRank, PlayerRanks, CareerCard, WeaponCareer, MatchStatLine, a list of
// WeaponCareer and an optional MatchStatLine (null when absent).

template <class T>
json::Value to_json(const T& value);

template <class T>
std::expected<T, json::Error> from_json(const json::Value& value);

// Parses the text first.
template <class T>
std::expected<T, json::Error> from_json_text(std::string_view text);

template <>
json::Value to_json(const std::vector<WeaponCareer>& list);
template <>
std::expected<std::vector<WeaponCareer>, json::Error> from_json<std::vector<WeaponCareer>>(
    const json::Value& value);
template <>
json::Value to_json(const std::optional<MatchStatLine>& line);
template <>
std::expected<std::optional<MatchStatLine>, json::Error> from_json<std::optional<MatchStatLine>>(
    const json::Value& value);

}  // namespace varlen::game::protocol
