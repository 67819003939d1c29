#pragma once

// The match recap's table with its title awards (a finished match is recorded into the career by
// `record_match`, client/config/local_stats.hpp).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace varlen::client
