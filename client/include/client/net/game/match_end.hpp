#pragma once

// The end of a match on the client: the recap's countdown, after which a new match starts from
// round 0, and the match's one entry in the local career statistics.
#include <functional>
#include <string_view>

#include "client/state/connection/map_scene.hpp"
#include "client/state/local/local_arms.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/match/player_tallies.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::client {

// The recap's countdown by `dt`; at its end a new match starts from round 0. A counted match on a
// ranked server that `counts_as_official` (asked only then) is recorded once into the career
// statistics of `player_name`, which are saved.
void recap_countdown(MatchNotices& notices, PlayerTallies& tallies, MatchStatus& match, const LocalArms& arms,
                     const MapScene& map, game::Team local_team, std::string_view player_name,
                     const std::function<bool()>& counts_as_official, game::f32 dt);

}  // namespace varlen::client
