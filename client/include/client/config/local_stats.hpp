#pragma once

// The player's own copy of the career (`stats.json` in the working directory): read once when
// the client starts, written whole after each ranked update.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/protocol/career.hpp"

namespace varlen::client {

using game::f32;
using game::u32;
using game::u64;

// One map's totals over the recorded matches.
struct MapStat {
  std::string map;  // the display name; entries are told apart by exact comparison
  u32 matches = 0;
  u32 wins = 0;
  u32 kills = 0;
  u32 deaths = 0;
  f32 hs_sum = 0.0f;
  f32 adr_sum = 0.0f;
  f32 rating_sum = 0.0f;

  friend bool operator==(const MapStat&, const MapStat&) = default;
};

// One recorded match.
struct RatingPoint {
  f32 match_rating = 0.0f;
  f32 career_rating = 0.0f;
  u64 ts_unix = 0;  // seconds since 1970; 0 when absent from the file

  friend bool operator==(const RatingPoint&, const RatingPoint&) = default;
};

inline constexpr const char* kStatsFile = "stats.json";
// Where a file that could not be read is kept when the first save would replace it.
inline constexpr const char* kUnreadableStatsFile = "stats.json.unreadable";

struct LocalStats {
  std::string player_name;
  game::protocol::PlayerRanks ranks;
  game::protocol::CareerCard career;
  std::optional<game::protocol::MatchStatLine> last_match;
  std::vector<game::protocol::WeaponCareer> weapons;
  std::vector<MapStat> maps;
  std::vector<RatingPoint> rating_history;  // oldest first
  u64 updated_unix = 0;
  // Not part of the file: the load found a stats.json it could not read, which the first save
  // keeps aside instead of overwriting it.
  bool unreadable_file_on_disk = false;

  // Never fails: a missing file is the empty record, silently; one that does not parse is the
  // empty record with a warning, and the file is left as it is.
  static LocalStats load();
  // Writes the record as indented JSON; failures are logged. When the load could not read the
  // file, that file first becomes stats.json.unreadable (an older one is replaced); if that
  // fails nothing is written, so that the unreadable career is not lost.
  void save();

  friend bool operator==(const LocalStats& a, const LocalStats& b) {
    return a.player_name == b.player_name && a.ranks == b.ranks && a.career == b.career &&
           a.last_match == b.last_match && a.weapons == b.weapons && a.maps == b.maps &&
           a.rating_history == b.rating_history && a.updated_unix == b.updated_unix;
  }
};

// The record's JSON text as `save` writes it (two spaces a level, no final newline).
std::string local_stats_json(const LocalStats& stats);
// The record in `text`, or the reader's reason.
std::expected<LocalStats, game::json::Error> local_stats_from_json(std::string_view text);

}  // namespace varlen::client
