#pragma once

// How the match stands for the HUD: the round line's objective for the local side and the
// competitive roster check.
#include <string>

#include "client/hud/hud.hpp"
#include "client/state/match/match_status.hpp"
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

}  // namespace varlen::client
