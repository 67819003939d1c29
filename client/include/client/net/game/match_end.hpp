#pragma once

// The end of a match on the client: the recap's countdown, after which a new match starts from
// round 0, and the match's one entry in the local career statistics.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/state/received/local_inventory.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/match/player_tallies.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::client {

// The recap's countdown by `dt`; at its end a new match starts from round 0. A counted match on a
// ranked server that `counts_as_official` (asked only then) is recorded once into the career
// statistics of `player_name`, which are saved, under the map's display name from `map_key` (none
// leaves the maps' totals).
void recap_countdown(MatchNotices& notices, PlayerTallies& tallies, MatchStatus& match,
                     const LocalInventory& local_inventory, game::Team local_team, std::string_view player_name,
                     const std::function<bool()>& counts_as_official,
                     const std::function<std::optional<std::string>()>& map_key, game::f32 dt);

}  // namespace varlen::client
