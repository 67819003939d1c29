#pragma once

// How the match stands for the HUD: the round line's objective for the local side, the
// competitive roster check, and the match recap's countdown with its career record.
#include <functional>
#include <string>
#include <string_view>

#include "client/hud/hud.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/local/local_arms.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/received/remote_players.hpp"
#include "game/team.hpp"

namespace varlen::client {

// The round line's objective for `local_team` (" · PLANT BOMB", ...), possibly empty: the
// attackers' side for a spectator, nothing once the bomb is planted or outside the buy phase and
// the round.
std::string plant_obligation_suffix(const BombTracking& bomb, const MatchStatus& match,
                                    game::Team local_team);

// The competitive roster of the remote players and the local one against the match's team size.
RosterStatus comp_roster_status(const RemotePlayers& remote, const MatchStatus& match, game::Team local_team);

// The recap's countdown by `dt`; at its end a new match starts from round 0. A counted match on a
// ranked server that `counts_as_official` (asked only then) is recorded once into the career
// statistics of `player_name`, which are saved.
void recap_countdown(MatchNotices& notices, PlayerTallies& tallies, MatchStatus& match, const LocalArms& arms,
                     const MapScene& map, game::Team local_team, std::string_view player_name,
                     const std::function<bool()>& counts_as_official, game::f32 dt);

}  // namespace varlen::client
