#pragma once

// A player's career in one mode, summed over all his rated match lines, and his per-weapon
// career lines from the lines' weapon_stats texts.
#include <vector>

#include "stats_db.hpp"

namespace varlen::stats {

Fallible<CareerSummary> query_career(StatsDb& db, std::string_view client_id, std::string_view mode);
// Sorted by kills, highest first; equal kills by weapon id.
Fallible<std::vector<WeaponAgg>> query_career_weapons(StatsDb& db, std::string_view client_id, std::string_view mode);

}  // namespace varlen::stats
