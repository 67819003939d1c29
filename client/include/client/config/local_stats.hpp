#pragma once

// The client's own copy of the player's career, kept in `stats.json` in the working directory:
// ranks, the career card, the last recorded match line, per-weapon lines, per-map totals and the
// rating history. Read once when the game state is built; written whole after each ranked update.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/protocol/career.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

enum class HomeRankMode : game::u8;

// The totals of one map over the recorded matches.
struct MapStat {
  std::string map;  // display name, compared exactly
  game::u32 matches = 0;
  game::u32 wins = 0;
  game::u32 kills = 0;
  game::u32 deaths = 0;
  game::f32 hs_sum = 0.0f;
  game::f32 adr_sum = 0.0f;
  game::f32 rating_sum = 0.0f;

  // One more match with that line; `won` when the player's team won it.
  void add_match(const game::protocol::MatchStatLine& line, bool won);

  friend bool operator==(const MapStat&, const MapStat&) = default;
  std::string debug() const;
};

// One recorded match.
struct RatingPoint {
  game::f32 match_rating = 0.0f;
  game::f32 career_rating = 0.0f;
  game::u64 ts_unix = 0;  // seconds since 1970-01-01 00:00 UTC

  friend bool operator==(const RatingPoint&, const RatingPoint&) = default;
  std::string debug() const;
};

inline constexpr game::usize kMaxRatingPoints = 200;

// Default-constructed: the empty record, used whenever no readable file exists.
struct LocalStats {
  std::string player_name;
  game::protocol::PlayerRanks ranks;
  game::protocol::CareerCard career;
  std::optional<game::protocol::MatchStatLine> last_match;
  std::vector<game::protocol::WeaponCareer> weapons;
  std::vector<MapStat> maps;                // in the order of their first recording, one per map name
  std::vector<RatingPoint> rating_history;  // oldest first, at most 200
  game::u64 updated_unix = 0;

  // Reads `stats.json`; the empty record when it is missing or unusable (an unparsable file is
  // reported with a warning). A file that exists but gives no record is remembered, and the next
  // save first renames it to `stats.json.unreadable`, so that the career it held is not lost.
  static LocalStats load();
  // Writes the whole record to `stats.json` through a temporary file beside it (mode 0600),
  // renamed over it. Failures are logged (target "client::local_stats").
  void save() const;

  // Appends the point, dropping the oldest beyond 200.
  void append_rating_point(const RatingPoint& point);
  // The entry of that map, appended with zeros when there is none.
  MapStat& map_stat(std::string_view map);

  friend bool operator==(const LocalStats&, const LocalStats&) = default;
  std::string debug() const;
};

// The rank the main menu and career page show: the competitive or casual one as chosen; for Auto
// the competitive rank when ranked there, else the casual one when ranked there, else none
// (shown as unranked). A chosen mode's rank is returned even when it is 0.
std::optional<game::protocol::ModeRank> shown_rank(const game::protocol::PlayerRanks& ranks,
                                                   HomeRankMode mode);

// What the recording of one match needs besides the player's own line.
struct MatchRecord {
  std::string player_name;
  game::protocol::PlayerRanks ranks;
  game::protocol::CareerCard career;
  std::vector<game::protocol::WeaponCareer> weapons;  // empty keeps the stored ones
  std::optional<std::string> map_key;                 // display name of the map, none leaves `maps`
  bool won = false;
  game::u64 now_unix = 0;
};
// Records the line into the statistics: a rating point (200 kept), the map's totals, the last
// match. Figures that are not finite are recorded as 0, so that no NaN reaches the file.
void record_match(LocalStats& stats, const game::protocol::MatchStatLine& line, const MatchRecord& record);

// Whole seconds since 1970-01-01 00:00 UTC, 0 when the clock reads earlier.
game::u64 unix_seconds_now();

// ---- JSON forms ---------------------------------------------------------------------------------
//
// An object with the eight keys (each optional, the empty record's value when missing), nested
// objects for the records, `last_match` null for none. A key met twice in one object fails.
// `MapStat` needs every key; `RatingPoint` all but `ts_unix` (0).

game::json::Value to_json(const LocalStats& stats);
std::expected<LocalStats, game::json::Error> local_stats_from_json(const game::json::Value& value);
// The file's text: two-space indentation, no final newline.
std::string local_stats_file_text(const LocalStats& stats);

}  // namespace varlen::client
