#pragma once

// The match recap's table with its title awards, and the recording of a finished match into the
// local career statistics.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/config/local_stats.hpp"
#include "game/protocol/career.hpp"
#include "game/team.hpp"

namespace varlen::client {

// The title each line receives, in line order (empty for none): the awards are handed out in
// their table order, each to the not yet awarded line with the highest metric (the earlier one
// of equals), when it reaches the award's minimum; a NaN metric never qualifies.
std::vector<std::string_view> match_award_titles(std::span<const game::protocol::MatchStatLine> lines);

// The recap: the result line, the column heading, then the red and the blue lines by rating
// (NaN last, equal ratings in list order) with the MVP's star and every title.
std::string format_match_recap(std::span<const game::protocol::MatchStatLine> lines, game::Team winner,
                               game::u32 final_red, game::u32 final_blue);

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

}  // namespace varlen::client
