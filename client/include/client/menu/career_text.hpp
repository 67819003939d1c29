#pragma once

// The texts of the career summary on the main page and of the career page: ranks, the career
// card's rows, the last match, the weapon and map tables, and the points of the rating chart.
#include <string>
#include <utility>
#include <vector>

#include "client/config/local_stats.hpp"
#include "client/config/settings.hpp"
#include "client/menu/progression_chart.hpp"

namespace varlen::client {

inline constexpr game::usize kChartPoints = 50;

// The last 50 points of the history, oldest first: each its career rating when above 0, else its
// match rating.
std::vector<ChartPoint> rating_chart_points(const std::vector<RatingPoint>& history);

// The rank-mode switch names the mode the summary does not show.
std::string rank_toggle_text(const game::protocol::PlayerRanks& ranks, HomeRankMode mode);
// The mode a click on the switch stores: the one it names.
HomeRankMode toggled_rank_mode(const game::protocol::PlayerRanks& ranks, HomeRankMode mode);

// Nothing played yet: no match, no last match, no rating history.
bool career_is_empty(const LocalStats& stats);
// "YOUR STATS": the rank line, fourteen rows and the last match.
std::string career_summary_text(const LocalStats& stats, HomeRankMode mode);

// The career page's blocks.
std::string career_overview_text(const LocalStats& stats, HomeRankMode mode);
std::string weapon_usage_text(const std::vector<game::protocol::WeaponCareer>& weapons);
std::string map_performance_text(const std::vector<MapStat>& maps);
std::string_view weapon_display_name(game::u8 weapon_id);

}  // namespace varlen::client
